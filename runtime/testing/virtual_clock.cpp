#include "runtime/testing/virtual_clock.h"

#include <algorithm>

#include "runtime/model/runtime.h"

namespace ql::rt {

void VirtualClock::arm(Timer& timer, int interval_ms) {
  disarm(timer);
  entries_.push_back({&timer, now_ + interval_ms, interval_ms, next_order_++});
}

void VirtualClock::disarm(Timer& timer) {
  std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer; });
}

bool VirtualClock::armed(const Timer& timer) const {
  return next_due(timer) >= 0;
}

std::int64_t VirtualClock::next_due(const Timer& timer) const {
  for (const Entry& e : entries_) {
    if (e.timer == &timer) return e.due;
  }
  return -1;
}

void VirtualClock::advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  for (;;) {
    auto next =
        std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
          return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
    if (next == entries_.end() || next->due > target) break;
    now_ = next->due;
    Timer* timer = next->timer;
    // The next tick is scheduled before this one runs, so a handler that switches its timer off
    // and on again replaces it with a fresh interval from now.
    next->due += next->interval;
    next->order = next_order_++;
    if (runtime_) runtime_->timer_due(*timer);
  }
  // A handler may have moved time further on (a box held open inside a tick): never go back.
  now_ = std::max(now_, target);
}

}  // namespace ql::rt

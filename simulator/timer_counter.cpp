#include "simulator/timer_counter.h"

namespace ql::sim {

using std::chrono::microseconds;

std::uint64_t TimerCounter::advance_to(microseconds now) {
  const std::int64_t elapsed = (now - counted_to_).count();
  counted_to_ = now;
  if (!running_ || elapsed <= 0) return 0;

  const std::int64_t hundredths = elapsed * rate_percent_ + hundredths_;
  hundredths_ = hundredths % 100;
  const auto ticks = static_cast<std::uint64_t>(hundredths / 100);
  if (ticks <= count_) {
    count_ -= static_cast<std::uint32_t>(ticks);
    return 0;
  }
  // The first tick past 0 reloads; every (preload + 1) ticks after that reload again.
  const std::uint64_t after_first_reload = ticks - count_ - 1;
  const std::uint64_t period = std::uint64_t{preload_} + 1;
  count_ = static_cast<std::uint32_t>(preload_ - after_first_reload % period);
  return 1 + after_first_reload / period;
}

std::optional<microseconds> TimerCounter::next_terminal_count() const {
  if (!running_) return std::nullopt;
  // The first whole microsecond by which count + 1 ticks have passed.
  const std::int64_t needed = (std::int64_t{count_} + 1) * 100 - hundredths_;
  return counted_to_ + microseconds{(needed + rate_percent_ - 1) / rate_percent_};
}

}  // namespace ql::sim

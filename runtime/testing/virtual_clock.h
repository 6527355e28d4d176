// The test back end's timer host: time stands still until a test advances it, and advancing runs
// every tick that falls due, in time order, exactly when it is due.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/model/hosts.h"

namespace ql::rt {

class Runtime;

class VirtualClock : public TimerHost {
 public:
  void attach(Runtime& runtime) override { runtime_ = &runtime; }

  void arm(Timer& timer, int interval_ms) override;
  void disarm(Timer& timer) override;

  // Moves time forward by ms, running the due ticks in order (ties in the order they were armed).
  void advance(std::int64_t ms);
  std::int64_t now_ms() const { return now_; }
  bool armed(const Timer& timer) const;
  // When the timer ticks next, or -1 when it is not armed.
  std::int64_t next_due(const Timer& timer) const;

 private:
  struct Entry {
    Timer* timer;
    std::int64_t due;
    int interval;
    std::uint64_t order;
  };
  Runtime* runtime_ = nullptr;
  std::vector<Entry> entries_;
  std::int64_t now_ = 0;
  std::uint64_t next_order_ = 0;
};

}  // namespace ql::rt

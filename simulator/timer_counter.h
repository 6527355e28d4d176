// The card's 32-bit timer/counter.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ql::sim {

// A 32-bit down counter clocked at 1 MHz. While running it counts down by one every microsecond;
// on the tick after 0 (the terminal count) it reloads from the preload, so a full period is
// (preload + 1) microseconds. The count is computed from the time, never ticked, so any elapsed
// time costs the same.
//
// A faulty card's counter may run at another rate (a whole percentage of 1 MHz): it then ticks
// rate/100 times per microsecond on average, the fractions carried over exactly.
//
// The owner brings the counter to the present with advance_to() before every other call, always
// with non-decreasing times.
class TimerCounter {
 public:
  // Counts from the last time seen up to `now`; returns how many terminal counts were passed.
  std::uint64_t advance_to(std::chrono::microseconds now);

  bool running() const { return running_; }
  std::uint32_t preload() const { return preload_; }
  std::uint32_t count() const { return count_; }

  void start() { running_ = true; }
  void stop() { running_ = false; }
  void set_preload(std::uint32_t value) { preload_ = value; }
  void set_count(std::uint32_t value) { count_ = value; }
  // 100 is 1 MHz; must be positive.
  void set_rate_percent(int percent) { rate_percent_ = percent; }

  // The time of the next terminal count; nothing while stopped.
  std::optional<std::chrono::microseconds> next_terminal_count() const;

 private:
  bool running_ = false;
  std::uint32_t preload_ = 0;
  std::uint32_t count_ = 0;
  std::chrono::microseconds counted_to_{0};
  int rate_percent_ = 100;
  std::int64_t hundredths_ = 0;  // ticks carried over, in hundredths (0..99)
};

}  // namespace ql::sim

// Time sources for the simulated cards.
//
// The cards derive every time-dependent value (debounced inputs, the timer/counter) from a Clock,
// in whole microseconds. The program runs them on a SteadyClock; tests use a ManualClock, whose
// time moves only when the test moves it, so that every value is exact and repeatable.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace ql::sim {

class Clock {
 public:
  virtual ~Clock();
  // Microseconds since an arbitrary fixed origin; never decreases for a running clock.
  virtual std::chrono::microseconds now() const = 0;
};

// Real time: std::chrono::steady_clock, counted from the construction of the SteadyClock.
class SteadyClock final : public Clock {
 public:
  SteadyClock();
  std::chrono::microseconds now() const override;

 private:
  std::chrono::steady_clock::time_point origin_;
};

// A clock that stands still until told to move. Thread-safe.
//
// Every move (advance or set) is announced to the listeners, after the new time is visible to
// now(). Listeners run on the thread that moved the clock, one after the other, while the clock
// holds its listener lock: a listener must not add or remove listeners, and once
// remove_listener() has returned its listener is neither running nor called again.
class ManualClock final : public Clock {
 public:
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  explicit ManualClock(std::chrono::microseconds start = std::chrono::microseconds{0});

  std::chrono::microseconds now() const override;
  // Moves the clock forward by `step` (a negative step moves it back).
  void advance(std::chrono::microseconds step);
  // Moves the clock to `time`, forward or back.
  void set(std::chrono::microseconds time);

  ListenerId add_listener(Listener listener);
  void remove_listener(ListenerId id);

 private:
  void announce_move();

  mutable std::mutex time_mutex_;
  std::chrono::microseconds time_;

  std::mutex listener_mutex_;  // never held together with time_mutex_
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_id_ = 1;
};

}  // namespace ql::sim

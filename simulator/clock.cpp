/*
 * Supplies the two time sources. SteadyClock measures std::chrono::steady_clock from its own
 * construction. ManualClock keeps its time under time_mutex_ and announces every move to its
 * listeners under a separate listener_mutex_. The time lock is released before the announcement,
 * so a listener that calls now() does not deadlock.
 */
#include "simulator/clock.h"

#include <utility>

namespace ql::sim {

Clock::~Clock() = default;

SteadyClock::SteadyClock() : origin_(std::chrono::steady_clock::now()) {}

std::chrono::microseconds SteadyClock::now() const {
  // duration_cast truncates to whole microseconds.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               origin_);
}

ManualClock::ManualClock(std::chrono::microseconds start) : time_(start) {}

std::chrono::microseconds ManualClock::now() const {
  std::lock_guard lock(time_mutex_);
  return time_;
}

void ManualClock::advance(std::chrono::microseconds step) {
  {
    std::lock_guard lock(time_mutex_);
    time_ += step;
  }
  announce_move();
}

void ManualClock::set(std::chrono::microseconds time) {
  {
    std::lock_guard lock(time_mutex_);
    time_ = time;
  }
  announce_move();
}

ManualClock::ListenerId ManualClock::add_listener(Listener listener) {
  std::lock_guard lock(listener_mutex_);
  // Ids start at 1 and are never reused, so removing a stale id erases nothing.
  const ListenerId id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ManualClock::remove_listener(ListenerId id) {
  std::lock_guard lock(listener_mutex_);
  listeners_.erase(id);
}

void ManualClock::announce_move() {
  std::lock_guard lock(listener_mutex_);
  // The map iterates by ascending id, so listeners run in the order they were added.
  for (const auto& [id, listener] : listeners_) listener();
}

}  // namespace ql::sim

// The time of a panel under test. Two clocks must move together: the cards' manual clock, in
// microseconds, and the windows' virtual clock, in milliseconds. Moving only one of them lets the
// windows see cards from another moment (a debounce not yet over, a timer/counter that has not
// counted), so tests move both through advance() and never one alone.
#pragma once

#include <cstdint>

#include "runtime/testing/virtual_clock.h"
#include "simulator/clock.h"
#include "simulator/simulated_cards.h"

namespace ql::test {

class TestTime {
 public:
  // With `manual_delivery`, advance() also delivers the interrupts that fall due (cards made with
  // Delivery::Manual); without it the cards' own delivery thread does, on its own thread.
  TestTime(sim::ManualClock& cards, rt::VirtualClock& windows,
           sim::SimulatedCards* manual_delivery = nullptr)
      : cards_(cards), windows_(windows), manual_delivery_(manual_delivery) {}

  // Lets `ms` milliseconds pass in steps of `step_ms` (the last one shorter when it does not
  // divide): at each step the cards' time moves, the interrupts that became due are delivered,
  // then the window timers due by then tick. Steps of 1 ms keep the cards' events and the
  // windows' ticks in their true order; a longer step is for measurements that do not need it.
  void advance(std::int64_t ms, std::int64_t step_ms = 1);

  // The windows' time, in milliseconds since the start.
  std::int64_t now_ms() const { return windows_.now_ms(); }

 private:
  sim::ManualClock& cards_;
  rt::VirtualClock& windows_;
  sim::SimulatedCards* manual_delivery_;
};

}  // namespace ql::test

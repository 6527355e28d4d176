// The time a program without windows waits, stamps and measures with: the self-test's checks,
// the io tool's pulses, watches and counts.
//
// The programs run on real time. Tests run them on the simulated cards' manual clock: their pace
// moves that clock and delivers the interrupts that fall due, so a run is exact and takes no real
// time.
#pragma once

#include <chrono>

namespace ql::launch {

using Micros = std::chrono::microseconds;

class Pace {
 public:
  virtual ~Pace() = default;
  // Microseconds since an arbitrary origin; never decreases. Safe from any thread (an interrupt
  // routine stamps its calls with it).
  virtual Micros now() = 0;
  // Lets at least `span` pass.
  virtual void sleep_for(Micros span) = 0;
};

// std::chrono::steady_clock and a sleeping thread.
class RealPace final : public Pace {
 public:
  Micros now() override;
  void sleep_for(Micros span) override;
};

}  // namespace ql::launch

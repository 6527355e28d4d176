// The time the io tool's commands stamp, wait and measure with.
//
// The program runs on real time. Tests run the commands on the simulated cards' manual clock:
// their pace moves that clock and delivers the interrupts that fall due, so a watch or a count is
// exact and takes no real time.
#pragma once

#include <chrono>

namespace ql::io {

using Micros = std::chrono::microseconds;

class Pace {
 public:
  virtual ~Pace() = default;
  // Microseconds since an arbitrary origin; never decreases. Called from the interrupt routine's
  // thread too.
  virtual Micros now() = 0;
  // Lets at least `span` pass.
  virtual void sleep_for(Micros span) = 0;
};

// std::chrono::steady_clock and a sleeping thread.
class RealPace final : public Pace {
 public:
  Micros now() override {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
  }
  void sleep_for(Micros span) override;
};

}  // namespace ql::io

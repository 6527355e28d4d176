/*
 * Moves the cards' and the windows' clocks forward together in bounded steps, delivering due
 * interrupts between the two moves.
 */
#include "tests/support/test_time.h"

#include <algorithm>
#include <chrono>

namespace ql::test {

void TestTime::advance(std::int64_t ms, std::int64_t step_ms) {
  // A step of zero or less would never raise `passed` and the loop would not end, so it is raised
  // to 1.
  step_ms = std::max<std::int64_t>(step_ms, 1);
  for (std::int64_t passed = 0; passed < ms; passed += step_ms) {
    // The last step is cut short: ms 1000 with step 450 gives steps of 450, 450 and 100.
    const std::int64_t step = std::min(step_ms, ms - passed);
    cards_.advance(std::chrono::milliseconds(step));
    if (manual_delivery_ != nullptr) manual_delivery_->deliver_interrupts();
    windows_.advance(step);
  }
}

}  // namespace ql::test

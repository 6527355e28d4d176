// The checks of one card in their order, with the card's settings saved before and put back
// after them, also when a check fails or the run is asked to stop.
#pragma once

#include <atomic>
#include <string>

#include "driver/card_driver.h"
#include "selftest/check_context.h"
#include "selftest/check_result.h"
#include "selftest/pace.h"

namespace ql::selftest {

// Told about every check as it runs (the console report shows progress with it).
class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void check_started(CardNo card, const std::string& name) = 0;
  virtual void check_finished(CardNo card, const CheckResult& result) = 0;
};

// Runs every check of `card` on an initialised driver. A driver routine that fails fails the
// check that called it, and the next check runs; a stop request (`stop` set) ends the check
// under way, skips the rest and still puts the settings back. Times come from `pace`.
CardReport test_card(CardDriver& driver, CardNo card, Pace& pace, const std::atomic<bool>& stop,
                     const RunSettings& settings, RunListener& listener);

// The report of a card that was never touched: every check skipped for `reason`.
CardReport untested_card(CardNo card, const std::string& reason, RunListener& listener);

}  // namespace ql::selftest

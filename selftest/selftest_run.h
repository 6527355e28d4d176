// A whole run: open the driver, find the cards, test each, close the driver.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/result.h"
#include "driver/card_driver.h"
#include "selftest/card_run.h"
#include "selftest/check_result.h"
#include "selftest/pace.h"

namespace ql::selftest {

struct RunRequest {
  std::vector<CardNo> cards;  // empty: every card the probe of 0..kHighestCardNo finds
  RunSettings settings;
};

struct RunSummary {
  std::vector<CardReport> cards;
  bool interrupted = false;
  double seconds = 0;

  int count(Outcome outcome) const;
  int checks() const;
  // Every check passed or was left out on purpose (--quick), and the run was not interrupted.
  bool all_passed() const;
};

// Told which cards a run tests before the first check starts.
class RunStartListener : public RunListener {
 public:
  virtual void run_started(const std::vector<CardNo>& cards, int checks) = 0;
};

// The run's summary, or why it could not start: the driver not ready, no card.
Result<RunSummary> run_selftest(CardDriver& driver, Pace& pace, const std::atomic<bool>& stop,
                                const RunRequest& request, RunStartListener& listener);

}  // namespace ql::selftest

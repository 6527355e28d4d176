/*
 * Runs the whole self-test: QL60258_initial, then the requested or probed cards, then a CardReport
 * per card, then QL60258_close. The driver is closed on every return after the initial call. The
 * summary's counts add up the per-card reports.
 */
#include "selftest/selftest_run.h"

#include "driver/card_probe.h"

namespace ql::selftest {

int RunSummary::count(Outcome outcome) const {
  int n = 0;
  for (const CardReport& card : cards) n += card.count(outcome);
  return n;
}

int RunSummary::checks() const {
  int n = 0;
  for (const CardReport& card : cards) n += static_cast<int>(card.checks.size());
  return n;
}

bool RunSummary::all_passed() const {
  // A run with no cards is never a pass.
  return !interrupted && !cards.empty() && count(Outcome::kFailed) == 0;
}

Result<RunSummary> run_selftest(CardDriver& driver, Pace& pace, const std::atomic<bool>& stop,
                                const RunRequest& request, RunStartListener& listener) {
  const Status32 initial = driver.QL60258_initial();
  if (initial != 0) {
    driver.QL60258_close();
    return Failure{"the driver is not ready: QL60258_initial returned " + std::to_string(initial)};
  }
  // A non-empty card list skips the probe entirely.
  const std::vector<CardNo> cards = request.cards.empty() ? probe_cards(driver) : request.cards;
  if (cards.empty()) {
    driver.QL60258_close();
    return Failure{"no card answers the probe of card numbers 0 to " +
                   std::to_string(kHighestCardNo)};
  }

  const Micros started = pace.now();
  RunSummary summary;
  // The announced total is cards × kChecksPerCard, sent before any card is touched.
  listener.run_started(cards, static_cast<int>(cards.size()) * kChecksPerCard);
  for (CardNo card : cards) {
    // Once a stop is seen, each remaining card is still listed, as untested.
    if (stop.load()) {
      summary.cards.push_back(untested_card(card, "not run: the run was interrupted", listener));
    } else {
      summary.cards.push_back(test_card(driver, card, pace, stop, request.settings, listener));
    }
  }
  // Read after the loop, so a stop that arrives during the last card still marks the run
  // interrupted.
  summary.interrupted = stop.load();
  driver.QL60258_close();
  // Microseconds to seconds: 2'500'000 µs gives 2.5.
  summary.seconds = static_cast<double>((pace.now() - started).count()) / 1e6;
  return summary;
}

}  // namespace ql::selftest

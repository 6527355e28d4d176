/*
 * Runs the self-test of one card as a fixed sequence: a probe that also saves the card's settings,
 * eight checks of the ports, debounce, interrupts, counter and timer, and a last check that puts
 * the settings back. Every check goes through run_check, which tells the listener when it starts
 * and ends, times it with the pace and turns DriverFailure into a failed result and Interrupted
 * into a skipped one, so that the next check still runs. Names come from kCheckNames in the order
 * the checks run. When the probe fails, every later name is recorded as skipped and the card is
 * not touched again.
 */
#include "selftest/card_run.h"

#include <functional>
#include <optional>

#include "selftest/card_settings.h"
#include "selftest/checks.h"
#include "selftest/irq_recorder.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

class CardRun {
 public:
  // io_ is declared before context_, so it is built first; context_ keeps a reference to it.
  CardRun(CardDriver& driver, CardNo card, Pace& pace, const std::atomic<bool>& stop,
          const RunSettings& settings, RunListener& listener)
      : io_(driver, card), pace_(pace), listener_(listener), context_(io_, pace, stop, settings) {
    report_.card = card;
  }

  CardReport run() {
    std::optional<CardSettings> saved;
    // probe catches its own DriverFailures, so an empty `saved` means the probe failed and
    // probe_failure_ holds the reason.
    run_check(kCheckNames[0], [&](CheckResult& result) { saved = probe(result); });
    if (!saved) {
      // Without the saved settings nothing could be put back, so no check that changes the card
      // runs, the restore check included.
      skip_rest(probe_failure_);
      return report_;
    }
    // Read both by the interrupt checks, which leave an interrupt already enabled alone, and by
    // the restore step, which disables the interrupt only when it was off before the test.
    context_.interrupt_in_use = saved->interrupt_enabled;

    using Check = std::function<void(CheckResult&)>;
    const Check checks[] = {
        [&](CheckResult& r) { check_port_pair(context_, 0, r); },
        [&](CheckResult& r) { check_port_pair(context_, 1, r); },
        [&](CheckResult& r) { check_port_pair(context_, 2, r); },
        [&](CheckResult& r) { check_debounce(context_, r); },
        [&](CheckResult& r) { check_dio_interrupts(context_, r); },
        [&](CheckResult& r) { check_counter(context_, r); },
        [&](CheckResult& r) { check_tc_interrupts(context_, r); },
        [&](CheckResult& r) { check_timer_stop(context_, r); },
    };
    for (std::size_t i = 0; i < std::size(checks); ++i) {
      // Index 0 of kCheckNames is the probe, so the i-th check takes the name after it.
      const char* name = kCheckNames[i + 1];
      // The stop request is looked at before each check; once it is set, the remaining checks are
      // recorded as skipped, but the restore check below still runs.
      if (context_.stop.load()) {
        skipped(name, "not run: the run was interrupted");
      } else {
        run_check(name, checks[i]);
      }
    }

    // Runs whatever happened above, stop request included; passing !interrupt_in_use leaves an
    // interrupt that was enabled before the test enabled.
    run_check(kCheckNames[kChecksPerCard - 1], [&](CheckResult& result) {
      const auto problems = restore_settings(io_, pace_, *saved, !context_.interrupt_in_use);
      if (problems.empty()) {
        result.outcome = Outcome::kPassed;
        result.summary =
            "modes, outputs, debounce, masks, polarity, timer/counter and interrupt enable as "
            "found";
      } else {
        result.outcome = Outcome::kFailed;
        // The summary shows the first problem only; details keep every line.
        result.summary = "not everything could be put back: " + problems.front();
        result.details = problems;
      }
    });
    irq_recorder::attach(nullptr);
    return report_;
  }

  void skip_rest(const std::string& reason) {
    // Starts at the number of results already recorded: after a failed probe that is 1, so every
    // later name, the restore check included, is recorded as skipped.
    for (int i = static_cast<int>(report_.checks.size()); i < kChecksPerCard; ++i) {
      skipped(kCheckNames[i], reason);
    }
  }

  CardReport& report() { return report_; }

 private:
  std::optional<CardSettings> probe(CheckResult& result) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    try {
      io_.info(first, second);
    } catch (const DriverFailure& failure) {
      probe_failure_ = "not run: the card does not answer the probe";
      result.outcome = Outcome::kFailed;
      result.summary = "the card does not answer: " + failure.text();
      return std::nullopt;
    }
    const std::string addresses = "addresses " + hex(static_cast<std::uint32_t>(first), 4) +
                                  " and " + hex(static_cast<std::uint32_t>(second), 4);
    try {
      // read_settings throws at the first routine that fails, and the part already read is
      // dropped, so the card is left untouched.
      CardSettings settings = read_settings(io_, pace_);
      result.outcome = Outcome::kPassed;
      result.summary = "answers; " + addresses;
      return settings;
    } catch (const DriverFailure& failure) {
      probe_failure_ =
          "not run: the card's settings could not be read, so they could not be put back";
      result.outcome = Outcome::kFailed;
      result.summary =
          "answers (" + addresses + "), but its settings cannot be read: " + failure.text();
      return std::nullopt;
    }
  }

  void run_check(const char* name, const std::function<void(CheckResult&)>& check) {
    listener_.check_started(report_.card, name);
    CheckResult result;
    result.name = name;
    const Micros started = pace_.now();
    try {
      check(result);
    } catch (const DriverFailure& failure) {
      result.outcome = Outcome::kFailed;
      result.summary = failure.text();
      // Put first, ahead of any lines the check added before it threw.
      result.details.insert(result.details.begin(), "the check ended when " + failure.text());
    } catch (const Interrupted&) {
      // A stop is not a failure of the card: the check counts as skipped, and the details it
      // gathered so far stay.
      result.outcome = Outcome::kSkipped;
      result.summary = "interrupted";
    }
    // Micros counts are microseconds: 2'500'000 gives 2.5 seconds, failures and interruptions
    // included.
    result.seconds = static_cast<double>((pace_.now() - started).count()) / 1e6;
    finish(std::move(result));
  }

  // Announces the start as well, so the listener sees the same start and finish pair as for a
  // check that ran.
  void skipped(const char* name, const std::string& reason) {
    listener_.check_started(report_.card, name);
    CheckResult result;
    result.name = name;
    result.outcome = Outcome::kSkipped;
    result.summary = reason;
    finish(std::move(result));
  }

  void finish(CheckResult result) {
    // The listener sees the result before it is moved into the report.
    listener_.check_finished(report_.card, result);
    report_.checks.push_back(std::move(result));
  }

  CardIo io_;
  Pace& pace_;
  RunListener& listener_;
  CheckContext context_;
  CardReport report_;
  std::string probe_failure_;
};

}  // namespace

CardReport test_card(CardDriver& driver, CardNo card, Pace& pace, const std::atomic<bool>& stop,
                     const RunSettings& settings, RunListener& listener) {
  // A fresh CardRun for each call; nothing carries over from one card to the next.
  return CardRun(driver, card, pace, stop, settings, listener).run();
}

// Makes the same listener calls as a real run, one start and one finish per name, without calling
// the driver.
CardReport untested_card(CardNo card, const std::string& reason, RunListener& listener) {
  CardReport report;
  report.card = card;
  for (const char* name : kCheckNames) {
    listener.check_started(card, name);
    CheckResult result;
    result.name = name;
    result.outcome = Outcome::kSkipped;
    result.summary = reason;
    listener.check_finished(card, result);
    report.checks.push_back(std::move(result));
  }
  return report;
}

bool CardReport::passed() const {
  // Only failures count: a card whose checks were all skipped passes.
  return count(Outcome::kFailed) == 0;
}

int CardReport::count(Outcome outcome) const {
  int n = 0;
  for (const CheckResult& check : checks) n += check.outcome == outcome ? 1 : 0;
  return n;
}

}  // namespace ql::selftest

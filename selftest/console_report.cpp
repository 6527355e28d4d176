/*
 * Writes the run to a FILE as it happens. run_started prints the card list and records the total
 * number of checks. check_started draws a progress line, but only on a terminal. check_finished
 * replaces that line with the check's result and advances the count the next progress line shows.
 * summary prints a table with one row per card and a closing verdict. Each method flushes after
 * writing, so a terminal or log shows every line at once.
 */
#include "selftest/console_report.h"

#include <string>

namespace ql::selftest {

const char* outcome_word(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPassed:
      return "passed";
    case Outcome::kFailed:
      return "FAILED";
    case Outcome::kSkipped:
      return "skipped";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

void ConsoleReport::run_started(const std::vector<CardNo>& cards, int checks) {
  std::string list;
  // Joins with ", ": cards {0, 2} give "Testing cards 0, 2: 20 checks" when 20 checks are
  // announced.
  for (CardNo card : cards) list += (list.empty() ? "" : ", ") + std::to_string(card);
  std::fprintf(out_, "Testing card%s %s: %d checks\n", cards.size() == 1 ? "" : "s", list.c_str(),
               checks);
  std::fflush(out_);
  // total_ is the denominator of the progress counter. done_ counts finished checks, so after two
  // are done the next line reads "[ 3/20]".
  total_ = checks;
}

void ConsoleReport::check_started(CardNo card, const std::string& name) {
  if (!terminal_) return;
  std::fprintf(out_, "\r[%2d/%d] card %d  %s ...", done_ + 1, total_, card, name.c_str());
  std::fflush(out_);
}

void ConsoleReport::check_finished(CardNo card, const CheckResult& result) {
  ++done_;
  // "\r\033[K" returns the cursor to the start of the line and clears it, so the result line
  // overwrites the progress line. Off a terminal no progress line was written, so nothing is
  // cleared.
  if (terminal_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "card %-2d  %-14s  %-7s  %s\n", card, result.name.c_str(),
               outcome_word(result.outcome), result.summary.c_str());
  if (result.outcome == Outcome::kFailed) {
    for (const std::string& detail : result.details) {
      // The first finding is often the summary itself.
      if (detail != result.summary) std::fprintf(out_, "      %s\n", detail.c_str());
    }
  }
  std::fflush(out_);
}

void ConsoleReport::summary(const RunSummary& summary) {
  std::fprintf(out_, "\nSummary\n%-6s %-10s %6s %6s %7s  %s\n", "card", "result", "passed",
               "failed", "skipped", "failed checks");
  for (const CardReport& card : summary.cards) {
    std::string failed;
    for (const CheckResult& check : card.checks) {
      if (check.outcome == Outcome::kFailed) failed += (failed.empty() ? "" : ", ") + check.name;
    }
    // A card whose passed() is false is FAULTY even in an interrupted run. A card that is not
    // faulty in an interrupted run is "incomplete", never "good".
    const char* verdict = !card.passed() ? "FAULTY" : summary.interrupted ? "incomplete" : "good";
    std::fprintf(out_, "%-6d %-10s %6d %6d %7d%s%s\n", card.card, verdict,
                 card.count(Outcome::kPassed), card.count(Outcome::kFailed),
                 card.count(Outcome::kSkipped), failed.empty() ? "" : "  ", failed.c_str());
  }
  std::fprintf(out_, "%d checks: %d passed, %d failed, %d skipped, in %.1f s\n", summary.checks(),
               summary.count(Outcome::kPassed), summary.count(Outcome::kFailed),
               summary.count(Outcome::kSkipped), summary.seconds);
  // The interrupted message takes precedence, even when a check also failed.
  if (summary.interrupted) {
    std::fputs("The run was interrupted; the cards were put back as they were found.\n", out_);
  } else if (summary.all_passed()) {
    std::fputs("Every check passed.\n", out_);
  } else {
    std::fputs("A check failed: the card is not good.\n", out_);
  }
  std::fflush(out_);
}

}  // namespace ql::selftest

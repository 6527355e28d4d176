// The run as a person (or a log) sees it: a line per check as it finishes, with the findings of a
// failed check below it, and a summary table at the end. On a terminal a progress line
// ("[ 3/20] card 0  ports 1-4 ...") shows the check under way and is replaced by its result.
#pragma once

#include <cstdio>

#include "selftest/selftest_run.h"

namespace ql::selftest {

class ConsoleReport final : public RunStartListener {
 public:
  ConsoleReport(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  void run_started(const std::vector<CardNo>& cards, int checks) override;
  void check_started(CardNo card, const std::string& name) override;
  void check_finished(CardNo card, const CheckResult& result) override;

  void summary(const RunSummary& summary);

 private:
  std::FILE* out_;
  bool terminal_;
  int done_ = 0;
  int total_ = 0;
};

// "passed", "FAILED", "skipped".
const char* outcome_word(Outcome outcome);

}  // namespace ql::selftest

// What a check found.
#pragma once

#include <string>
#include <vector>

#include "driver/card_driver.h"

namespace ql::selftest {

enum class Outcome { kPassed, kFailed, kSkipped };

struct CheckResult {
  std::string name;  // "ports 1-4"
  Outcome outcome = Outcome::kSkipped;
  // One line: what was seen (passed), the diagnosis (failed) or why it did not run (skipped).
  std::string summary;
  // Further lines: every finding, with what was expected and what was seen.
  std::vector<std::string> details;
  double seconds = 0;
};

struct CardReport {
  CardNo card = 0;
  std::vector<CheckResult> checks;

  bool passed() const;
  int count(Outcome outcome) const;
};

// The checks of one card, in the order they run.
inline constexpr const char* kCheckNames[] = {
    "probe",          "ports 0-3", "ports 1-4",     "ports 2-5",  "debounce",
    "DIO interrupts", "counter",   "TC interrupts", "timer stop", "restore",
};
inline constexpr int kChecksPerCard = static_cast<int>(std::size(kCheckNames));

}  // namespace ql::selftest

// Check 3: the debounce filter of every port, every code, both edges.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "selftest/checks.h"
#include "selftest/port_diagnosis.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// One debounce code: the value given to debounce_set, its name in reports and the filter time it
// should give.
struct Code {
  int value;
  const char* name;
  Micros filter_time;
};
// Each filter time is the period of the named rate; for example, 100 Hz gives 10,000 µs.
constexpr std::array<Code, 4> kCodes = {{
    {0, "No Debounce", Micros{0}},
    {1, "100 Hz", Micros{10'000}},
    {2, "200 Hz", Micros{5'000}},
    {3, "1 KHz", Micros{1'000}},
}};

// A change may show no earlier than 80 % of the filter time and must show by 120 % of it plus
// 1 ms. Every measurement is bracketed by clock readings around the driver calls, so a slow or
// busy machine only widens the bracket: a check fails only on a reading that proves the filter
// wrong.
constexpr int kEarlyPercent = 80;
constexpr int kLatePercent = 120;
constexpr Micros kLateAllowance{1'000};
// How long past the latest allowed time a change is still waited for before it counts as lost.
constexpr Micros kGiveUpAfter{100'000};
// The sleep between reads while a change is awaited. It widens the bracket between the last
// unchanged read and the first changed one by about this much.
constexpr Micros kPoll{100};
constexpr const char* kTolerance = "tolerance -20 % / +20 % + 1 ms";

// For 100 Hz: 10,000 × 80 / 100 = 8,000 µs. For No Debounce it is 0.
Micros earliest(const Code& code) {
  return code.filter_time * kEarlyPercent / 100;
}
// For 100 Hz: 10,000 × 120 / 100 + 1,000 = 13,000 µs. For No Debounce it is 1,000 µs.
Micros latest(const Code& code) {
  return code.filter_time * kLatePercent / 100 + kLateAllowance;
}

std::string ms(Micros time) {
  return milliseconds(time, 1);
}

// When the change showed: after more than `lower` and by `upper`, counted from the write.
struct Showing {
  // Left false, as in the default value measure returns when it gives up, it means the change was
  // never seen.
  bool seen = false;
  Micros lower{0};
  Micros upper{0};
};

struct Range {
  // Starts inverted, so the first add sets both bounds. An upper still below zero marks a code
  // with no measurement, which measured() skips.
  Micros lower = Micros::max();
  Micros upper = Micros::min();
  void add(const Showing& showing) {
    lower = std::min(lower, showing.lower);
    upper = std::max(upper, showing.upper);
  }
};

class DebounceRun {
 public:
  explicit DebounceRun(CheckContext& context) : context_(context), io_(context.io) {}

  // Measures only the lowest line of the receiver that passed the port check; a good mask of
  // 0b00010100 uses bit 2. For each code it sets the debounce, brings the line to 0, then measures
  // a rising change and a falling one.
  void port(int receiver, std::vector<std::string>& findings, std::vector<std::string>& notes) {
    const int driver = partner_port(receiver);
    const std::uint8_t good = context_.good_lines.of_port(receiver);
    if (good == 0) {
      notes.push_back("port " + std::to_string(receiver) +
                      " left out: none of its lines passed the port check");
      return;
    }
    int bit = 0;
    while ((good >> bit & 1) == 0) ++bit;
    io_.config_set(1 << driver);
    for (std::size_t index = 0; index < kCodes.size(); ++index) {
      const Code& code = kCodes[index];
      io_.debounce_set(receiver, code.value);
      io_.point_set(driver, bit, 0);
      // Waits as long as a change itself may take, so even a slow filter has let the 0 through
      // before measuring starts. A line that never settles gets a finding and its code is skipped.
      if (!context_.wait_until(latest(code) + kGiveUpAfter,
                               [&] { return io_.point_read(receiver, bit) == 0; })) {
        findings.push_back(input_label(receiver, bit) + " does not settle at 0 with " + code.name);
        continue;
      }
      for (const int level : {1, 0}) {
        const Showing showing = measure(driver, receiver, bit, level, code);
        const std::string change = std::string(level == 1 ? "a rising" : "a falling") +
                                   " change with " + code.name + " (filter time " +
                                   ms(code.filter_time) + ")";
        if (!showing.seen) {
          findings.push_back(input_label(receiver, bit) + " did not show " + change + " within " +
                             ms(latest(code) + kGiveUpAfter));
          // After a lost rising change the line never showed 1, so the falling change is not
          // measured for this code.
          break;
        }
        // Recorded before the tolerance test, so readings outside the tolerance also appear in the
        // measured lines.
        ranges_[index].add(showing);
        // Fails only on proof: even the latest the change can have shown is too early, or even the
        // earliest is too late.
        if (showing.upper < earliest(code)) {
          findings.push_back(input_label(receiver, bit) + " showed " + change + " after " +
                             ms(showing.upper) + " at most; expected no earlier than " +
                             ms(earliest(code)));
        } else if (showing.lower > latest(code)) {
          findings.push_back(input_label(receiver, bit) + " showed " + change + " only after " +
                             ms(showing.lower) + "; expected by " + ms(latest(code)));
        }
      }
    }
  }

  // "100 Hz (filter time 10.0 ms): changes seen after 9.9 ms to 10.0 ms", per code measured.
  std::vector<std::string> measured() const {
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < kCodes.size(); ++index) {
      if (ranges_[index].upper < Micros{0}) continue;
      lines.push_back(std::string(kCodes[index].name) + " (filter time " +
                      ms(kCodes[index].filter_time) + "): changes seen after " +
                      ms(ranges_[index].lower) + " to " + ms(ranges_[index].upper));
    }
    return lines;
  }

 private:
  // Brackets the time the change took. upper runs from the start of the write to the end of the
  // first read that saw the change: the most it can have taken. lower runs from the end of the
  // write to the start of the last unchanged read: the least it took. Example: write from 0 to 10
  // µs, last unchanged read starts at 9,950 µs, changing read ends at 10,120 µs; lower is 9,940 µs
  // and upper 10,120 µs.
  Showing measure(int driver, int receiver, int bit, int level, const Code& code) {
    const Micros written_from = context_.now();
    io_.point_set(driver, bit, level);
    const Micros written_by = context_.now();
    Micros last_unchanged_read{-1};
    while (true) {
      const Micros read_from = context_.now();
      const int seen = io_.point_read(receiver, bit);
      const Micros read_by = context_.now();
      if (seen == level) {
        Showing showing;
        showing.seen = true;
        showing.upper = read_by - written_from;
        // When the very first read already shows the level, last_unchanged_read is still -1 and
        // the difference is negative; it is clamped to 0.
        showing.lower = std::max(Micros{0}, last_unchanged_read - written_by);
        return showing;
      }
      last_unchanged_read = read_from;
      // Gives up once a read starts later than latest plus kGiveUpAfter after the write (113 ms
      // for 100 Hz), returning a Showing with seen false.
      if (read_from - written_by > latest(code) + kGiveUpAfter) return {};
      context_.sleep(kPoll);
    }
  }

  CheckContext& context_;
  CardIo& io_;
  std::array<Range, kCodes.size()> ranges_{};
};

}  // namespace

void check_debounce(CheckContext& context, CheckResult& result) {
  if (context.settings.quick) {
    result.outcome = Outcome::kSkipped;
    result.summary = "timing check left out (--quick)";
    return;
  }
  context.quiet_interrupts();
  DebounceRun run(context);
  std::vector<std::string> findings;
  std::vector<std::string> notes;
  for (int port = 0; port < kPortCount; ++port) run.port(port, findings, notes);

  result.details = findings;
  result.details.insert(result.details.end(), notes.begin(), notes.end());
  // Skipped only when no port produced a finding and every port was left out. When some ports were
  // left out and none failed, the check passes and counts only the measured ports.
  if (findings.empty() && std::ssize(notes) == kPortCount) {
    result.outcome = Outcome::kSkipped;
    result.summary = "not run: no line passed the port checks";
    return;
  }
  if (!findings.empty()) {
    result.outcome = Outcome::kFailed;
    result.summary = first_of(findings);
    // The tolerance line is added only to the details of a failed check.
    result.details.push_back(kTolerance);
    return;
  }
  result.outcome = Outcome::kPassed;
  result.summary = std::to_string(kPortCount - std::ssize(notes)) +
                   " ports, every code, both edges: changes seen after the filter time (" +
                   kTolerance + ")";
  const std::vector<std::string> measured = run.measured();
  // The measured ranges go first in the details, ahead of the notes about left-out ports.
  result.details.insert(result.details.begin(), measured.begin(), measured.end());
}

}  // namespace ql::selftest

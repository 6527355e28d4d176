// Check 4: the DIO interrupts of the eight inputs of port 0, driven through port 3.
#include <iterator>
#include <string>

#include "selftest/checks.h"
#include "selftest/irq_recorder.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// The inputs under test. The output lines driving them belong to the partner port.
constexpr int kInputPort = 0;
constexpr int kDrivingPort = partner_port(kInputPort);
// Two edges per polarity, so that both a missing interrupt and an extra one show up in the count.
constexpr int kCountedEdges = 2;
// An interrupt comes within microseconds; this only bounds the wait for one that never comes.
constexpr Micros kInterruptDeadline{1'000'000};
// How long a check listens for interrupts that must not come.
constexpr Micros kQuiet{10'000};
// Bounds the wait for an input to follow its output; an input that does not is reported and left
// out of the next steps.
constexpr Micros kLineSettle{20'000};

// Runs in the order prepare, input for each line that passed the port check, then finish. Findings
// accumulate across inputs.
class DioRun {
 public:
  explicit DioRun(CheckContext& context) : context_(context), io_(context.io) {}

  // Sets the partner port's configuration bit, turns off the input's debounce, clears both masks
  // and the polarity, and reads the status words. The recorder is attached before the routine is
  // linked, so it can read the status words from its first call.
  void prepare() {
    io_.config_set(1 << kDrivingPort);
    io_.debounce_set(kInputPort, 0);
    io_.mask_set(kIrqTc, 0);
    io_.mask_set(kIrqDio, 0);
    io_.polarity_set(0);
    clear_status();
    irq_recorder::attach(&io_.driver());
    io_.link(&irq_recorder::routine);
    io_.enable(irq_recorder::enable_cell(io_.card()));
    // Reads the enable state back after enabling; any value but 1 becomes a finding, and the check
    // goes on.
    const int enabled = io_.status_read(kStatusEnable);
    if (enabled != 1) {
      findings.push_back("the enable state reads " + std::to_string(enabled) +
                         " after QL60258_IRQ_enable (expected 1)");
    }
  }

  void input(int bit) {
    // The rising polarity runs first, then the falling one, then the masked case. A line that
    // cannot be driven stops this input's remaining steps. A missing interrupt does not, because
    // counted still returns true.
    if (!counted(bit, false)) return;
    if (!counted(bit, true)) return;
    masked(bit);
  }

  // The mask is cleared before the interrupt is disabled, and the status words are read
  // afterwards.
  void finish() {
    io_.mask_set(kIrqDio, 0);
    io_.disable();
    clear_status();
  }

  std::vector<std::string> findings;

 private:
  static std::string name(int bit) { return "input " + std::to_string(bit) + " of port 0"; }

  void clear_status() {
    // The values are discarded. The reads clear the status words, following the recorder's note
    // that a read through the driver acknowledges the interrupt.
    io_.status_read(kStatusDio);
    io_.status_read(kStatusTc);
  }

  // Drives the input through its partner output and waits until the input shows the level.
  bool drive(int bit, int level) {
    io_.point_set(kDrivingPort, bit, level);
    if (context_.wait_until(kLineSettle,
                            [&] { return io_.point_read(kInputPort, bit) == level; })) {
      return true;
    }
    findings.push_back("IN 0" + std::to_string(bit) + " does not follow OUT 3" +
                       std::to_string(bit) + " to " + std::to_string(level));
    return false;
  }

  // Polarity `falling`, only this input's mask bit set: an interrupt and the status bit per
  // counted edge, none for the other edges. False when the input cannot be driven.
  bool counted(int bit, bool falling) {
    // The line rests opposite the counted edge: a rising edge is counted from 0, a falling edge
    // from 1, which also sets the input's polarity bit.
    const int rest = falling ? 1 : 0;
    const char* edge = falling ? "falling" : "rising";
    const unsigned mask = 1u << bit;
    // The mask stays 0 while the line is brought to rest and the status and recorder are cleared.
    // irq_recorder::reset requires this, and the move to rest raises nothing.
    io_.mask_set(kIrqDio, 0);
    io_.polarity_set(falling ? static_cast<int>(mask) : 0);
    if (!drive(bit, rest)) return false;
    clear_status();
    irq_recorder::reset(io_.card());
    io_.mask_set(kIrqDio, static_cast<int>(mask));

    // Each pass drives the counted edge, waits until the call count reaches edge_number, then
    // drives back to rest. The edge back is of the other polarity and should raise nothing.
    for (int edge_number = 1; edge_number <= kCountedEdges; ++edge_number) {
      if (!drive(bit, 1 - rest)) return false;
      const bool arrived = context_.wait_until(kInterruptDeadline, [&] {
        return irq_recorder::counts(io_.card()).calls >= edge_number;
      });
      if (!arrived) {
        findings.push_back(edge_number == 1
                               ? name(bit) + " raised no interrupt on a " + edge + " edge"
                               : name(bit) + " raised " + std::to_string(edge_number - 1) +
                                     " interrupt(s) for " + std::to_string(edge_number) + " " +
                                     edge + " edges");
        // Returns true: the line itself works, so the falling polarity and the masked case still
        // run.
        return true;
      }
      if (!drive(bit, rest)) return false;
    }
    // Gives late or extra interrupts time to arrive before the counts are compared.
    context_.sleep(kQuiet);
    const irq_recorder::Counts counts = irq_recorder::counts(io_.card());
    if (counts.calls != kCountedEdges) {
      findings.push_back(name(bit) + " raised " + std::to_string(counts.calls) +
                         " interrupts for " + std::to_string(kCountedEdges) + " " + edge +
                         " edges (and as many edges the other way, which do not count)");
    }
    // dio_bits is the OR of every DIO status read, so it must be exactly this input's bit; for bit
    // 5 that is 0x20.
    if (counts.dio_bits != mask) {
      findings.push_back(name(bit) + ": its " + edge + "-edge interrupts read DIO status " +
                         hex(counts.dio_bits) + ", expected " + hex(mask));
    }
    return true;
  }

  // Every mask bit but this input's: edges both ways raise nothing.
  void masked(int bit) {
    io_.mask_set(kIrqDio, 0);
    io_.polarity_set(0);
    if (!drive(bit, 0)) return;
    clear_status();
    irq_recorder::reset(io_.card());
    io_.mask_set(kIrqDio, static_cast<int>(0xFFu & ~(1u << bit)));
    for (int i = 0; i < kCountedEdges; ++i) {
      if (!drive(bit, 1) || !drive(bit, 0)) return;
    }
    context_.sleep(kQuiet);
    const int calls = irq_recorder::counts(io_.card()).calls;
    const int status = io_.status_read(kStatusDio);
    if (calls != 0 || status != 0) {
      findings.push_back(name(bit) + " raised " + std::to_string(calls) +
                         " interrupt(s) and DIO status " + hex(static_cast<unsigned>(status)) +
                         " with its mask bit clear (expected none)");
    }
    io_.mask_set(kIrqDio, 0);
  }

  CheckContext& context_;
  CardIo& io_;
};

}  // namespace

void check_dio_interrupts(CheckContext& context, CheckResult& result) {
  // Fails without touching the interrupt, since enabling it here would replace what is already in
  // place.
  if (context.interrupt_in_use) {
    result.outcome = Outcome::kFailed;
    result.summary =
        "the card's interrupt was already enabled when the test began (is another program using "
        "the card?); it was left alone";
    return;
  }
  // Only the lines of ports 0-3 that passed the port check can be tested, so each other line gets
  // a note instead.
  const std::uint8_t good = context.good_lines.of_pair[0];
  if (good == 0) {
    result.outcome = Outcome::kSkipped;
    result.summary = "not run: no line of ports 0-3 passed the port check";
    return;
  }
  DioRun run(context);
  run.prepare();
  std::vector<std::string> notes;
  for (int bit = 0; bit < kBitsPerPort; ++bit) {
    if ((good >> bit & 1) == 0) {
      notes.push_back("input " + std::to_string(bit) +
                      " of port 0 left out: its line failed the port check");
      continue;
    }
    run.input(bit);
  }
  run.finish();

  result.details = run.findings;
  result.details.insert(result.details.end(), notes.begin(), notes.end());
  if (!run.findings.empty()) {
    result.outcome = Outcome::kFailed;
    result.summary = first_of(run.findings);
    return;
  }
  result.outcome = Outcome::kPassed;
  // Counts only the inputs tested; for example, with one line left out it reads "7 inputs".
  result.summary = std::to_string(kBitsPerPort - std::ssize(notes)) +
                   " inputs: an interrupt and its status bit per counted edge, both polarities; "
                   "none when masked";
}

}  // namespace ql::selftest

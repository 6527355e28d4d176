/*
 * Classifies, bit by bit, how each reading of a port pair's loopback samples follows what was
 * written, and turns those classes into findings. diagnose_pair calls diagnose_bit for each bit in
 * both directions. Each call compares the driver's read-back with the receiver's port reading, and
 * uses the reverse direction's read-back to tell a receiving input stage from the line. Findings
 * drops repeated texts but marks every bit concerned in bad_lines. add_evidence then appends the
 * first wrong pattern of each direction.
 */
#include "selftest/port_diagnosis.h"

#include <algorithm>

#include "driver/card_driver.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// Shift binds tighter than &, so this is (value >> bit) & 1.
int bit_of(std::uint8_t value, int bit) {
  return value >> bit & 1;
}

// How one bit of a reading follows what was written.
struct Behaviour {
  enum Kind { kGood, kStuck0, kStuck1, kWiredAnd, kWiredOr, kWrong };
  Kind kind = kGood;
  // Stays -1 unless the kind is a bridge; Findings::add marks this bit as bad too when it is set.
  int other = -1;  // the bridged bit

  bool good() const { return kind == kGood; }
  // The defaulted comparison includes `other`, so two bridges are equal only with the same partner
  // bit.
  bool operator==(const Behaviour&) const = default;
};

using Reading = std::uint8_t PortSample::*;

// True when the chosen reading's bit matches `expected` in every sample; an empty sample list
// gives true.
bool all_samples(const std::vector<PortSample>& samples, Reading reading, int bit,
                 int (*expected)(const PortSample&, int, int), int other) {
  return std::all_of(samples.begin(), samples.end(), [&](const PortSample& sample) {
    return bit_of(sample.*reading, bit) == expected(sample, bit, other);
  });
}

// The tests run in order, and the first match wins: good, stuck at 0, stuck at 1, then for each
// other bit in ascending order wired-AND before wired-OR. E.g. bit 1 bridged to bit 2 as wired-AND
// reads 0 under walking one bit 1 (0x02) and under walking zero bit 2 (0xFB), matching written1 &
// written2 in both.
Behaviour behaviour(const std::vector<PortSample>& samples, Reading reading, int bit) {
  const auto same = [](const PortSample& s, int b, int) { return bit_of(s.written, b); };
  const auto zero = [](const PortSample&, int, int) { return 0; };
  const auto one = [](const PortSample&, int, int) { return 1; };
  const auto wired_and = [](const PortSample& s, int b, int c) {
    return bit_of(s.written, b) & bit_of(s.written, c);
  };
  const auto wired_or = [](const PortSample& s, int b, int c) {
    return bit_of(s.written, b) | bit_of(s.written, c);
  };
  if (all_samples(samples, reading, bit, same, -1)) return {Behaviour::kGood};
  if (all_samples(samples, reading, bit, zero, -1)) return {Behaviour::kStuck0};
  if (all_samples(samples, reading, bit, one, -1)) return {Behaviour::kStuck1};
  for (int other = 0; other < kBitsPerPort; ++other) {
    if (other == bit) continue;
    if (all_samples(samples, reading, bit, wired_and, other)) return {Behaviour::kWiredAnd, other};
    if (all_samples(samples, reading, bit, wired_or, other)) return {Behaviour::kWiredOr, other};
  }
  return {Behaviour::kWrong};
}

using Label = std::string (*)(int, int);

// "OUT 41 stuck at 1", "IN 23 bridged with IN 24 (wired-OR)", "IN 23 reads wrong levels".
std::string describe(Label label, int port, int bit, const Behaviour& behaviour) {
  switch (behaviour.kind) {
    case Behaviour::kStuck0:
      return label(port, bit) + " stuck at 0";
    case Behaviour::kStuck1:
      return label(port, bit) + " stuck at 1";
    case Behaviour::kWiredAnd:
    case Behaviour::kWiredOr: {
      // The lower bit is named first, so a bridge seen from either of its bits gives the same
      // text, and Findings::add keeps it once.
      const int low = std::min(bit, behaviour.other);
      const int high = std::max(bit, behaviour.other);
      return label(port, low) + " bridged with " + label(port, high) +
             (behaviour.kind == Behaviour::kWiredAnd ? " (wired-AND)" : " (wired-OR)");
    }
    case Behaviour::kWrong:
      return label(port, bit) + " reads levels that follow no single fault";
    case Behaviour::kGood:
      break;
  }
  // The callers in this file pass only behaviours that are not good, so this line is not reached
  // from them.
  return label(port, bit) + " works";
}

class Findings {
 public:
  // A repeated text is not added twice, but the bits are marked each time.
  void add(const std::string& finding, int bit, const Behaviour& behaviour) {
    if (std::find(diagnosis.findings.begin(), diagnosis.findings.end(), finding) ==
        diagnosis.findings.end()) {
      diagnosis.findings.push_back(finding);
    }
    // E.g. bit 1 bridged with bit 4 sets 0x12 in bad_lines.
    diagnosis.bad_lines |= static_cast<std::uint8_t>(1u << bit);
    if (behaviour.other >= 0)
      diagnosis.bad_lines |= static_cast<std::uint8_t>(1u << behaviour.other);
  }
  PairDiagnosis diagnosis;
};

std::string line_label(int port, int partner, int bit) {
  const int low = std::min(port, partner);
  const int high = std::max(port, partner);
  return "line " + std::to_string(low) + std::to_string(bit) + "-" + std::to_string(high) +
         std::to_string(bit);
}

void diagnose_bit(const PortDirection& direction, const PortDirection& reverse, int bit,
                  Findings& findings) {
  // x drives and y receives in this direction; reverse has them swapped.
  const int x = direction.driver;
  const int y = direction.receiver;
  const Behaviour read_back = behaviour(direction.samples, &PortSample::read_back, bit);
  const Behaviour received = behaviour(direction.samples, &PortSample::by_port, bit);

  // Only the first pattern where port and point readings disagree is reported. It marks just this
  // bit.
  for (const PortSample& sample : direction.samples) {
    if (bit_of(sample.by_port, bit) != bit_of(sample.by_point, bit)) {
      findings.add(input_label(y, bit) + " reads " + std::to_string(bit_of(sample.by_point, bit)) +
                       " by point but " + std::to_string(bit_of(sample.by_port, bit)) +
                       " by port (" + sample.pattern + ")",
                   bit, {});
      break;
    }
  }

  // The driver's pins and the receiver show the same fault, so the output is blamed and the
  // receiver is not examined further.
  if (!read_back.good() && read_back == received) {
    findings.add(describe(output_label, x, bit, read_back), bit, read_back);
    return;
  }
  // A read-back fault unlike what the receiver sees is put on x's own input stage; the receiver is
  // still checked below.
  if (!read_back.good()) findings.add(describe(input_label, x, bit, read_back), bit, read_back);
  if (received.good()) return;

  // In the reverse direction y drives, so its read_back is y's own input stage reading y's pins.
  const Behaviour reverse_read_back = behaviour(reverse.samples, &PortSample::read_back, bit);
  const Behaviour reverse_received = behaviour(reverse.samples, &PortSample::by_port, bit);
  // y reads the same wrong levels from its own pins as from x, so y's input stage is blamed.
  if (reverse_read_back == received) {
    findings.add(describe(input_label, y, bit, received), bit, received);
  } else if (read_back.good() && reverse_read_back.good() && received.kind == Behaviour::kStuck0 &&
             reverse_received.kind == Behaviour::kStuck0) {
    // Stuck at 0 on both sides, with both read-backs right, is reported as an open line.
    findings.add(line_label(x, y, bit) + " open: each side reads 0 from the other", bit, received);
  } else {
    findings.add(describe(input_label, y, bit, received) + " while " + output_label(x, bit) +
                     " reads back right: a fault of " + input_label(y, bit) + ", " +
                     output_label(x, bit) + " or their line",
                 bit, received);
  }
}

// The first pattern of a direction that read wrong anywhere, with all three readings.
void add_evidence(const PortDirection& direction, PairDiagnosis& diagnosis) {
  // Only the first sample with any reading different from what was written becomes evidence; a
  // direction with none adds nothing.
  for (const PortSample& sample : direction.samples) {
    if (sample.read_back == sample.written && sample.by_port == sample.written &&
        sample.by_point == sample.written) {
      continue;
    }
    diagnosis.evidence.push_back(
        "port " + std::to_string(direction.driver) + " drives " + hex(sample.written) + " (" +
        sample.pattern + "): expected " + hex(sample.written) + ", port " +
        std::to_string(direction.receiver) + " reads " + hex(sample.by_port) + " by port and " +
        hex(sample.by_point) + " by point, port " + std::to_string(direction.driver) +
        " reads back " + hex(sample.read_back));
    return;
  }
}

}  // namespace

std::string input_label(int port, int bit) {
  // Port and bit are joined without a separator: (2, 3) gives "IN 23".
  return "IN " + std::to_string(port) + std::to_string(bit);
}

std::string output_label(int port, int bit) {
  return "OUT " + std::to_string(port) + std::to_string(bit);
}

// Findings come in bit order 0 to 7, forward before backward for each bit; evidence comes forward
// first.
PairDiagnosis diagnose_pair(const PortDirection& forward, const PortDirection& backward) {
  Findings findings;
  for (int bit = 0; bit < kBitsPerPort; ++bit) {
    diagnose_bit(forward, backward, bit, findings);
    diagnose_bit(backward, forward, bit, findings);
  }
  add_evidence(forward, findings.diagnosis);
  add_evidence(backward, findings.diagnosis);
  return findings.diagnosis;
}

}  // namespace ql::selftest

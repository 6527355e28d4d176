// What the loopback patterns of one port pair say about the card: which point or line is at fault
// and how.
//
// Each direction of a pair drives patterns from one port (in output mode) into its partner (in
// input mode) and reads three things per pattern: the driving port's read-back (its pins, through
// its own input stage), the receiving port by port and the receiving port point by point. For
// every bit the readings are matched against the faults a point can have:
//
//   read-back and receiver wrong alike   the driver: OUT pb stuck at 0/1, or bridged with another
//                                        OUT of the port (wired-AND / wired-OR)
//   read-back wrong, receiver right      the driving port's input stage: IN pb stuck or bridged
//   read-back right, receiver wrong      the receiver's input stage when its own read-back (the
//                                        other direction) is wrong alike; an open line when each
//                                        side reads 0 from the other and both read back right;
//                                        otherwise the receiver, the driver or their line (a card
//                                        whose read-back shows its latch cannot tell them apart)
//   by port and by point disagree        the receiving point's reading
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql::selftest {

struct PortSample {
  std::string pattern;         // "all ones", "walking one, bit 3"
  std::uint8_t written = 0;    // the driving port's outputs
  std::uint8_t read_back = 0;  // the driving port, read by port
  std::uint8_t by_port = 0;    // the receiving port, read by port
  std::uint8_t by_point = 0;   // the receiving port, read point by point
};

struct PortDirection {
  int driver = 0;
  int receiver = 0;
  std::vector<PortSample> samples;
};

struct PairDiagnosis {
  std::vector<std::string> findings;  // one line per fault: "OUT 41 stuck at 1"
  std::vector<std::string> evidence;  // the first wrong pattern of each direction
  std::uint8_t bad_lines = 0;         // bits of the pair whose line or points are at fault

  bool ok() const { return findings.empty(); }
};

// `forward` and `backward` are the two directions of one pair.
PairDiagnosis diagnose_pair(const PortDirection& forward, const PortDirection& backward);

// "IN 23", "OUT 41".
std::string input_label(int port, int bit);
std::string output_label(int port, int bit);

}  // namespace ql::selftest

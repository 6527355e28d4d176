// The diagnosis of a port pair from its readings, for readings the simulated cards never give:
// a card whose read-back shows its latch, a point read that disagrees with the port read, and
// levels no single fault explains.
#include "selftest/port_diagnosis.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/card_driver.h"

namespace ql::selftest {
namespace {

using Levels = std::function<std::uint8_t(std::uint8_t written)>;

std::uint8_t same(std::uint8_t written) {
  return written;
}

// The patterns of a port check, with the readings the given functions make of them.
PortDirection direction(int driver, int receiver, Levels read_back = same, Levels by_port = same,
                        Levels by_point = {}) {
  if (!by_point) by_point = by_port;
  std::vector<std::uint8_t> patterns = {0x00, 0xFF};
  for (int bit = 0; bit < kBitsPerPort; ++bit)
    patterns.push_back(static_cast<std::uint8_t>(1u << bit));
  for (int bit = 0; bit < kBitsPerPort; ++bit)
    patterns.push_back(static_cast<std::uint8_t>(~(1u << bit)));
  patterns.push_back(0x55);
  patterns.push_back(0xAA);
  PortDirection d{driver, receiver, {}};
  for (std::uint8_t written : patterns) {
    d.samples.push_back(
        {"pattern", written, read_back(written), by_port(written), by_point(written)});
  }
  return d;
}

TEST(PortDiagnosis, GoodReadingsFindNothing) {
  const PairDiagnosis diagnosis = diagnose_pair(direction(1, 4), direction(4, 1));
  EXPECT_TRUE(diagnosis.ok());
  EXPECT_EQ(diagnosis.bad_lines, 0);
  EXPECT_TRUE(diagnosis.evidence.empty());
}

TEST(PortDiagnosis, AReadBackThatShowsTheLatchCannotTellDriverFromReceiver) {
  // OUT 41 stuck at 1 on a card whose read-back is the latch: only IN 11 sees the fault.
  const auto stuck = [](std::uint8_t w) { return static_cast<std::uint8_t>(w | 0x02); };
  const PairDiagnosis diagnosis = diagnose_pair(direction(1, 4), direction(4, 1, same, stuck));
  ASSERT_EQ(diagnosis.findings.size(), 1u);
  EXPECT_EQ(diagnosis.findings[0],
            "IN 11 stuck at 1 while OUT 41 reads back right: a fault of IN 11, OUT 41 or their "
            "line");
  EXPECT_EQ(diagnosis.bad_lines, 0x02);
  ASSERT_EQ(diagnosis.evidence.size(), 1u);
  EXPECT_EQ(diagnosis.evidence[0],
            "port 4 drives 0x00 (pattern): expected 0x00, port 1 reads 0x02 by port and 0x02 by "
            "point, port 4 reads back 0x00");
}

TEST(PortDiagnosis, APointReadThatDisagreesWithThePortReadIsNamed) {
  const auto point_wrong = [](std::uint8_t w) { return static_cast<std::uint8_t>(w & ~0x40); };
  const PairDiagnosis diagnosis =
      diagnose_pair(direction(2, 5, same, same, point_wrong), direction(5, 2));
  ASSERT_EQ(diagnosis.findings.size(), 1u);
  EXPECT_EQ(diagnosis.findings[0], "IN 56 reads 0 by point but 1 by port (pattern)");
  EXPECT_EQ(diagnosis.bad_lines, 0x40);
}

TEST(PortDiagnosis, LevelsThatFollowNoSingleFaultAreStillAFault) {
  const auto inverted = [](std::uint8_t w) { return static_cast<std::uint8_t>(w ^ 0x01); };
  const PairDiagnosis diagnosis =
      diagnose_pair(direction(0, 3, inverted, inverted), direction(3, 0));
  ASSERT_EQ(diagnosis.findings.size(), 1u);
  EXPECT_EQ(diagnosis.findings[0], "OUT 00 reads levels that follow no single fault");
}

TEST(PortDiagnosis, SeveralFaultsOfAPairAreAllFound) {
  const auto two = [](std::uint8_t w) { return static_cast<std::uint8_t>((w | 0x01) & ~0x80); };
  const PairDiagnosis diagnosis = diagnose_pair(direction(0, 3, two, two), direction(3, 0));
  EXPECT_EQ(diagnosis.findings,
            (std::vector<std::string>{"OUT 00 stuck at 1", "OUT 07 stuck at 0"}));
  EXPECT_EQ(diagnosis.bad_lines, 0x81);
}

}  // namespace
}  // namespace ql::selftest

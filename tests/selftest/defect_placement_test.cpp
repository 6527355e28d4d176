// Every defect kind, placed on different cards, ports, bits and sides of a pair: the self-test
// fails exactly the check the defect belongs to, names the right point, passes every other check
// and leaves the card as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/selftest/selftest_rig.h"
#include "tests/support/row_names.h"

namespace ql::selftest {
namespace {

using test::find_check;
using test::SelftestRig;
using test::Settings;
using test::settings_of;

struct Placement {
  const char* defect;  // as --sim-defect takes it
  const char* check;   // the one check that fails
  const char* names;   // what its diagnosis says
};

// "bridge-and:1:OUT41,OUT42" -> "BridgeAnd_Card1_OUT41OUT42".
std::string row_label(const Placement& row) {
  const std::string_view text = row.defect;
  const auto first = text.find(':');
  const auto second = text.find(':', first + 1);
  std::string name = test::row_name(text.substr(0, first)) + "_Card" +
                     std::string(text.substr(first + 1, second - first - 1));
  if (second != std::string_view::npos) name += "_" + test::row_name(text.substr(second + 1));
  return name;
}
void PrintTo(const Placement& row, std::ostream* out) {
  *out << row.defect;
}

// Settings a card might have been left with by its last user: every port in input mode (the
// latch of an output port is read back through the card's own inputs, which a defect may
// falsify), nonzero debounce, masks and polarity, a stopped timer part-way through its count.
void leave_in_use(SelftestRig& rig, CardNo card) {
  CardDriver& d = rig.cards;
  ASSERT_EQ(d.QL60258_initial(), 0);
  for (std::int16_t port = 0; port < kPortCount; ++port) {
    ASSERT_EQ(d.QL60258_debounce_time_set(card, port, static_cast<std::int16_t>(port % 4)), 0);
  }
  ASSERT_EQ(d.QL60258_IRQ_polarity_set(card, 0x5A), 0);
  ASSERT_EQ(d.QL60258_IRQ_mask_set(card, kIrqDio, 0xC3), 0);
  ASSERT_EQ(d.QL60258_IRQ_mask_set(card, kIrqTc, 1), 0);
  ASSERT_EQ(d.QL60258_timer_set(card, 123'456), 0);
  ASSERT_EQ(d.QL60258_TC_set(card, kTcTimer, 4'321), 0);
  ASSERT_TRUE(rig.cards.backdoor().set_field_port(card, 1, 0x3C));
}

class PlacedDefect : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacedDefect, FailsOnlyItsCheckNamesThePointAndLeavesTheCardAsFound) {
  const Placement& p = GetParam();
  SelftestRig rig;
  const CardNo card = rig.add_defect(p.defect);
  leave_in_use(rig, card);
  const Settings before = settings_of(rig.cards, card);

  const CardReport report = rig.test(card);

  ASSERT_EQ(report.checks.size(), std::size(kCheckNames));
  for (const CheckResult& check : report.checks) {
    SCOPED_TRACE(check.name + ": " + check.summary);
    if (check.name == p.check) {
      EXPECT_EQ(check.outcome, Outcome::kFailed);
      EXPECT_NE(check.summary.find(p.names), std::string::npos);
    } else {
      EXPECT_EQ(check.outcome, Outcome::kPassed);
    }
  }
  EXPECT_EQ(settings_of(rig.cards, card), before);
}

// Stuck points fail their port pair with the point and its level.
const Placement kStuckPoints[] = {
    {"stuck1:0:IN23", "ports 2-5", "IN 23 stuck at 1"},
    {"stuck0:1:IN52", "ports 2-5", "IN 52 stuck at 0"},
    {"stuck1:1:OUT41", "ports 1-4", "OUT 41 stuck at 1"},
    {"stuck0:1:OUT11", "ports 1-4", "OUT 11 stuck at 0"},
    {"stuck0:0:OUT07", "ports 0-3", "OUT 07 stuck at 0"},
    {"stuck1:0:IN00", "ports 0-3", "IN 00 stuck at 1"},
    {"stuck0:1:IN35", "ports 0-3", "IN 35 stuck at 0"},
    {"stuck1:0:OUT36", "ports 0-3", "OUT 36 stuck at 1"},
    {"stuck1:1:IN05", "ports 0-3", "IN 05 stuck at 1"},
};
INSTANTIATE_TEST_SUITE_P(StuckPoint, PlacedDefect, ::testing::ValuesIn(kStuckPoints),
                         test::RowLabel{});

// Bridged points fail their port pair, naming both points and the wiring.
const Placement kBridgedPoints[] = {
    {"bridge-and:1:OUT41,OUT42", "ports 1-4", "OUT 41 bridged with OUT 42 (wired-AND)"},
    {"bridge-or:0:OUT42,OUT41", "ports 1-4", "OUT 41 bridged with OUT 42 (wired-OR)"},
    {"bridge-or:0:IN23,IN24", "ports 2-5", "IN 23 bridged with IN 24 (wired-OR)"},
    {"bridge-and:1:IN50,IN57", "ports 2-5", "IN 50 bridged with IN 57 (wired-AND)"},
    {"bridge-and:0:OUT00,OUT01", "ports 0-3", "OUT 00 bridged with OUT 01 (wired-AND)"},
    {"bridge-or:1:IN36,IN32", "ports 0-3", "IN 32 bridged with IN 36 (wired-OR)"},
    {"bridge-or:0:OUT16,OUT17", "ports 1-4", "OUT 16 bridged with OUT 17 (wired-OR)"},
    {"bridge-and:1:IN04,IN07", "ports 0-3", "IN 04 bridged with IN 07 (wired-AND)"},
};
INSTANTIATE_TEST_SUITE_P(BridgedPoints, PlacedDefect, ::testing::ValuesIn(kBridgedPoints),
                         test::RowLabel{});

// Open lines fail their port pair, naming the line.
const Placement kOpenLines[] = {
    {"open:0:23", "ports 2-5", "line 23-53 open"}, {"open:1:53", "ports 2-5", "line 23-53 open"},
    {"open:0:00", "ports 0-3", "line 00-30 open"}, {"open:1:47", "ports 1-4", "line 17-47 open"},
    {"open:0:35", "ports 0-3", "line 05-35 open"},
};
INSTANTIATE_TEST_SUITE_P(OpenLine, PlacedDefect, ::testing::ValuesIn(kOpenLines), test::RowLabel{});

// A dead DIO input fails the interrupt check, naming the input and the edge.
const Placement kDeadDioInputs[] = {
    {"no-irq:0:IN05", "DIO interrupts", "input 5 of port 0 raised no interrupt on a rising edge"},
    {"no-irq:1:IN00", "DIO interrupts", "input 0 of port 0 raised no interrupt on a rising edge"},
    {"no-irq:0:IN07", "DIO interrupts", "input 7 of port 0 raised no interrupt"},
};
INSTANTIATE_TEST_SUITE_P(DeadDioInput, PlacedDefect, ::testing::ValuesIn(kDeadDioInputs),
                         test::RowLabel{});

// A counter off its rate fails the counter check, saying how far off.
const Placement kOffRateCounters[] = {
    {"counter-fast:0:5", "counter", "counter runs 5.0 % fast"},
    {"counter-slow:1:3", "counter", "counter runs 3.0 % slow"},
    {"counter-fast:1:40", "counter", "counter runs 40.0 % fast"},
    {"counter-slow:0:50", "counter", "counter runs 50.0 % slow"},
};
INSTANTIATE_TEST_SUITE_P(OffRateCounter, PlacedDefect, ::testing::ValuesIn(kOffRateCounters),
                         test::RowLabel{});

// A dead TC interrupt fails the TC interrupt check.
const Placement kDeadTcInterrupts[] = {
    {"no-tc-irq:0", "TC interrupts", "no TC interrupt within"},
    {"no-tc-irq:1", "TC interrupts", "no TC interrupt within"},
};
INSTANTIATE_TEST_SUITE_P(DeadTcInterrupt, PlacedDefect, ::testing::ValuesIn(kDeadTcInterrupts),
                         test::RowLabel{});

TEST(DefectPlacement, TheDiagnosisOfADeadInputCoversBothEdges) {
  SelftestRig rig;
  rig.add_defect("no-irq:0:IN03");
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  const CardReport report = rig.test(0);
  const CheckResult* check = find_check(report, "DIO interrupts");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->details,
            (std::vector<std::string>{"input 3 of port 0 raised no interrupt on a rising edge",
                                      "input 3 of port 0 raised no interrupt on a falling edge"}));
}

TEST(DefectPlacement, LaterChecksLeaveOutALineThatFailedItsPortCheck) {
  SelftestRig rig;
  rig.add_defect("stuck1:0:IN05");
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  const CardReport report = rig.test(0);
  const CheckResult* dio = find_check(report, "DIO interrupts");
  ASSERT_NE(dio, nullptr);
  EXPECT_EQ(dio->outcome, Outcome::kPassed);
  EXPECT_EQ(dio->summary.rfind("7 inputs", 0), 0u) << dio->summary;
  EXPECT_NE(std::find(dio->details.begin(), dio->details.end(),
                      "input 5 of port 0 left out: its line failed the port check"),
            dio->details.end());
}

TEST(DefectPlacement, AGoodCardBesideADefectiveOnePassesEverything) {
  SelftestRig rig;
  rig.add_defect("stuck1:0:IN23");
  rig.add_defect("no-tc-irq:0");
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  EXPECT_FALSE(rig.test(0).passed());
  const CardReport good = rig.test(1);
  EXPECT_EQ(good.count(Outcome::kPassed), kChecksPerCard);
}

}  // namespace
}  // namespace ql::selftest

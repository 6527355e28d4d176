// A driver routine that fails during a check fails that check with the routine's name and status;
// the run goes on with the next check and the card still gets its state back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/selftest/selftest_rig.h"
#include "tests/support/row_names.h"

namespace ql::selftest {
namespace {

using test::find_check;
using test::SelftestRig;
using test::Settings;
using test::settings_of;

// The status planted in the failing routine. The expected summaries spell it as "returned 77", so
// this value and those strings must change together.
constexpr Status32 kPlanted = 77;

// A check that is neither the failing one nor listed in skipped must pass.
struct FailingRoutine {
  const char* routine;
  const char* check;                 // the check its first call belongs to
  std::vector<const char*> skipped;  // checks that then have nothing to work on
};

std::string row_label(const FailingRoutine& row) {
  return test::row_name(row.routine);
}
void PrintTo(const FailingRoutine& row, std::ostream* out) {
  *out << row.routine;
}

// A failing point read or port set in the first port check leaves the DIO interrupt check skipped.
// The other routines fail only their own check.
const FailingRoutine kFailingRoutines[] = {
    {"QL60258_point_read", "ports 0-3", {"DIO interrupts"}},
    {"QL60258_port_set", "ports 0-3", {"DIO interrupts"}},
    {"QL60258_IRQ_process_link", "DIO interrupts", {}},
    {"QL60258_IRQ_enable", "DIO interrupts", {}},
    {"QL60258_timer_start", "counter", {}},
};

class RoutineFailingOnce : public ::testing::TestWithParam<FailingRoutine> {};

TEST_P(RoutineFailingOnce, FailsTheCheckThatCalledAndTheRunGoesOn) {
  const FailingRoutine& c = GetParam();
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  // The baseline is read before the fault is planted, so the one planned failure cannot hit this
  // read. The planted fault applies to card 1, the card tested.
  const Settings before = settings_of(rig.cards, 1);
  ASSERT_TRUE(rig.cards.backdoor().fail(c.routine, kPlanted, sim::FaultRepeat::Once, 1));

  const CardReport report = rig.test(1);

  for (const CheckResult& check : report.checks) {
    SCOPED_TRACE(check.name);
    if (check.name == c.check) {
      EXPECT_EQ(check.outcome, Outcome::kFailed);
      EXPECT_EQ(check.summary, std::string(c.routine) + " returned 77");
    } else if (std::find(c.skipped.begin(), c.skipped.end(), check.name) != c.skipped.end()) {
      EXPECT_EQ(check.outcome, Outcome::kSkipped) << check.summary;
    } else {
      EXPECT_EQ(check.outcome, Outcome::kPassed) << check.summary;
    }
  }
  // The card's settings are restored even though a check failed.
  EXPECT_EQ(settings_of(rig.cards, 1), before);
}

INSTANTIATE_TEST_SUITE_P(DriverFailure, RoutineFailingOnce, ::testing::ValuesIn(kFailingRoutines),
                         test::RowLabel{});

// The routines that read a card's settings: when one fails, the card is not touched at all.
class SettingsReadFailing : public ::testing::TestWithParam<const char*> {};

TEST_P(SettingsReadFailing, LeavesTheCardUntouched) {
  const char* routine = GetParam();
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  // The fault is planted on card 0. Its state is taken through the backdoor before and after, so
  // the comparison does not depend on the routine that fails.
  ASSERT_TRUE(rig.cards.backdoor().fail(routine, kPlanted, sim::FaultRepeat::Once, 0));
  const auto before = rig.cards.backdoor().inspect(0);

  const CardReport report = rig.test(0);

  // The first check is the probe. It fails with a summary that includes the failing read, and
  // every later check is skipped.
  EXPECT_EQ(report.checks[0].outcome, Outcome::kFailed);
  EXPECT_EQ(report.checks[0].summary,
            "answers (addresses 0xD800 and 0xD8FF), but its settings cannot be read: " +
                std::string(routine) + " returned 77");
  EXPECT_EQ(report.count(Outcome::kSkipped), kChecksPerCard - 1);
  EXPECT_EQ(rig.cards.backdoor().inspect(0), before);
}

INSTANTIATE_TEST_SUITE_P(DriverFailure, SettingsReadFailing,
                         ::testing::Values("QL60258_config_read", "QL60258_debounce_time_read",
                                           "QL60258_IRQ_polarity_read", "QL60258_TC_read"),
                         [](const auto& row) { return test::row_name(row.param); });

// With FaultRepeat::Always, every config write fails. Each port check reports it, and so does the
// restore, which needs the same routine. The run's second argument selects a quick run.
TEST(DriverFailure, ACardThatRefusesEveryWriteFailsItsChecksAndItsRestore) {
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  ASSERT_TRUE(
      rig.cards.backdoor().fail("QL60258_config_set", kPlanted, sim::FaultRepeat::Always, 0));
  const CardReport report = rig.test(0, true);
  for (const char* name : {"ports 0-3", "ports 1-4", "ports 2-5"}) {
    EXPECT_EQ(find_check(report, name)->summary, "QL60258_config_set returned 77") << name;
  }
  const CheckResult* restore = find_check(report, "restore");
  EXPECT_EQ(restore->outcome, Outcome::kFailed);
  EXPECT_EQ(restore->summary, "not everything could be put back: QL60258_config_set returned 77");
}

}  // namespace
}  // namespace ql::selftest

// A stop request (Ctrl+C) ends the check under way at its next wait, skips the rest and still
// puts the card back as it was found.
#include <gtest/gtest.h>

#include <string>

#include "tests/selftest/selftest_rig.h"
#include "tests/support/row_names.h"

namespace ql::selftest {
namespace {

using test::SelftestRig;
using test::Settings;
using test::settings_of;

// The check under way when the stop request comes.
class StopRequestDuring : public ::testing::TestWithParam<const char*> {};

// Each row names the check during whose first wait the stop request comes, and runs every check of
// card 0 once.
TEST_P(StopRequestDuring, EndsTheCheckUnderWaySkipsTheRestAndRestores) {
  const std::string target = GetParam();
  SelftestRig rig;
  // The card gets a DIO mask and a debounce setting of its own before the snapshot, so the final
  // comparison also covers settings the checks change and must restore.
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x0F), 0);
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 2, 3), 0);
  const Settings before = settings_of(rig.cards, 0);
  // The hook runs at the start of every sleep_for, before the clock moves, so the flag rises at
  // the first wait the target check makes; listener.current holds the name of the check under way.
  rig.pace.on_sleep = [&] {
    if (rig.listener.current == target) rig.stop = true;
  };

  const CardReport report = rig.test(0);

  // Restore is tested first, so it must pass wherever it comes. Checks before the target pass, the
  // target is skipped as "interrupted", and once reached turns true every later check is skipped
  // as not run.
  bool reached = false;
  for (const CheckResult& check : report.checks) {
    SCOPED_TRACE(check.name);
    if (check.name == "restore") {
      EXPECT_EQ(check.outcome, Outcome::kPassed) << check.summary;
    } else if (check.name == target) {
      reached = true;
      EXPECT_EQ(check.outcome, Outcome::kSkipped);
      EXPECT_EQ(check.summary, "interrupted");
    } else if (reached) {
      EXPECT_EQ(check.outcome, Outcome::kSkipped);
      EXPECT_EQ(check.summary, "not run: the run was interrupted");
    } else {
      EXPECT_EQ(check.outcome, Outcome::kPassed);
    }
  }
  // Settings compares with the defaulted ==, so every captured field must match, the debounce
  // codes and DIO mask set above included.
  EXPECT_EQ(settings_of(rig.cards, 0), before);
  EXPECT_FALSE(rig.cards.backdoor().inspect(0)->enabled);
}

INSTANTIATE_TEST_SUITE_P(Interruption, StopRequestDuring,
                         ::testing::Values("debounce", "DIO interrupts", "counter", "TC interrupts",
                                           "timer stop"),
                         [](const auto& row) { return test::row_name(row.param); });

TEST(Interruption, LaterCardsAreNotTouchedAndTheRunSaysItWasInterrupted) {
  SelftestRig rig;
  // The rig's default cards are 0 and 1; the flag rises in card 0's counter check, so card 1 must
  // not run a single check.
  rig.pace.on_sleep = [&] {
    if (rig.listener.current == "counter") rig.stop = true;
  };
  const Result<RunSummary> summary = run_selftest(rig.cards, rig.pace, rig.stop, {}, rig.listener);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_TRUE(summary->interrupted);
  EXPECT_FALSE(summary->all_passed());
  // Interruption makes checks skipped, not failed: no failure is counted, yet all_passed is false.
  EXPECT_EQ(summary->count(Outcome::kFailed), 0);
  EXPECT_EQ(summary->cards[1].count(Outcome::kSkipped), kChecksPerCard);
}

}  // namespace
}  // namespace ql::selftest

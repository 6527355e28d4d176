// A good card passes every check, whatever state its last user left it in, and gets that state
// back; a run opens the driver, finds the cards and closes the driver.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/selftest/selftest_rig.h"
#include "tests/support/row_names.h"

namespace ql::selftest {
namespace {

using test::find_check;
using test::SelftestRig;
using test::Settings;
using test::settings_of;
using namespace std::chrono_literals;

// A state of a card as its last user may have left it, set through the driver.
struct StartState {
  // One state a card may be left in, applied through the driver by leave().
  const char* name;
  std::int16_t config;
  std::array<std::int16_t, kPortCount> latches;  // of the ports in output mode; input ports 0
  std::array<std::int16_t, kPortCount> debounce;
  std::int16_t dio_mask;
  std::int16_t tc_mask;
  std::int16_t polarity;
  // The driver takes these as signed 32-bit values, so leave() casts them. 0xFFFF'FFFF tests the
  // widest preload.
  std::uint32_t preload;
  std::uint32_t count;
  bool running;
};

// Four states, from an all-zero power-up to a running timer. Each is tested in both quick and full
// runs.
const StartState kStates[] = {
    {"power-up", 0, {}, {}, 0, 0, 0, 0, 0, false},
    {"two outputs driving",
     0x0A,
     {0, 0x5A, 0, 0xC3, 0, 0},
     {1, 1, 1, 1, 1, 1},
     0xFF,
     1,
     0x0F,
     999'999,
     500'000,
     false},
    {"every port an output",
     0x3F,
     {1, 2, 4, 8, 16, 32},
     {3, 2, 1, 0, 3, 2},
     0x81,
     0,
     0xFF,
     0xFFFF'FFFF,
     7,
     false},
    {"timer running",
     0x01,
     {0xA5, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     0x10,
     1,
     0x00,
     9'999,
     1'234,
     true},
};

// ASSERT_* inside this void helper returns only from the helper; the test then goes on. The timer
// is started last, so it counts from the value just set.
void leave(CardDriver& d, CardNo card, const StartState& s) {
  ASSERT_EQ(d.QL60258_config_set(card, s.config), 0);
  for (std::int16_t port = 0; port < kPortCount; ++port) {
    ASSERT_EQ(d.QL60258_port_set(card, port, s.latches[port]), 0);
    ASSERT_EQ(d.QL60258_debounce_time_set(card, port, s.debounce[port]), 0);
  }
  ASSERT_EQ(d.QL60258_IRQ_polarity_set(card, s.polarity), 0);
  ASSERT_EQ(d.QL60258_IRQ_mask_set(card, kIrqDio, s.dio_mask), 0);
  ASSERT_EQ(d.QL60258_IRQ_mask_set(card, kIrqTc, s.tc_mask), 0);
  ASSERT_EQ(d.QL60258_TC_set(card, kTcPreload, static_cast<std::int32_t>(s.preload)), 0);
  ASSERT_EQ(d.QL60258_TC_set(card, kTcTimer, static_cast<std::int32_t>(s.count)), 0);
  if (s.running) {
    ASSERT_EQ(d.QL60258_timer_start(card), 0);
  }
}

void PrintTo(const StartState& state, std::ostream* out) {
  *out << state.name;
}

// A start state, and whether the run is --quick.
class GoodCardLeftIn : public ::testing::TestWithParam<std::tuple<StartState, bool>> {};

TEST_P(GoodCardLeftIn, PassesEveryCheckAndGetsItsStateBack) {
  const auto& [state, quick] = GetParam();
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  // Card 1 is left alone in the same state: a running timer is compared with it.
  leave(rig.cards, 0, state);
  // Card 1 gets the same state and is never tested, so its running timer shows what card 0's count
  // should be.
  leave(rig.cards, 1, state);
  rig.clock->advance(20ms);  // inputs settle; edges before the masks were set are events
  // The pending interrupts are delivered, then each card's DIO and TC status words are read and
  // discarded unchecked, all before the baseline is taken.
  rig.cards.deliver_interrupts();
  for (CardNo card : {0, 1}) {
    std::int16_t word = 0;
    rig.cards.QL60258_IRQ_status_read(card, kStatusDio, &word);
    rig.cards.QL60258_IRQ_status_read(card, kStatusTc, &word);
  }
  Settings before = settings_of(rig.cards, 0);

  const CardReport report = rig.test(0, quick);

  for (const CheckResult& check : report.checks) {
    SCOPED_TRACE(check.name + ": " + check.summary);
    const bool timing = check.name == "debounce";
    // A quick run skips only the debounce check; every other check must pass either way.
    EXPECT_EQ(check.outcome, quick && timing ? Outcome::kSkipped : Outcome::kPassed);
  }
  Settings after = settings_of(rig.cards, 0);
  // A running timer keeps counting during the run, so its count cannot equal the baseline. It must
  // instead match untouched card 1. Then the baseline value is copied in, so the rest of the
  // settings compare exactly.
  if (state.running) {
    EXPECT_EQ(after.timer_count, settings_of(rig.cards, 1).timer_count);
    after.timer_count = before.timer_count;
  }
  EXPECT_EQ(after, before);
  // No DIO or TC status may remain on the card after the run.
  EXPECT_EQ(rig.cards.backdoor().inspect(0)->dio_status, 0);
  EXPECT_EQ(rig.cards.backdoor().inspect(0)->tc_status, 0);
}

// "TwoOutputsDriving_Quick".
std::string run_name(const ::testing::TestParamInfo<std::tuple<StartState, bool>>& row) {
  const auto& [state, quick] = row.param;
  return test::row_name(state.name) + (quick ? "_Quick" : "_Full");
}

// Combine gives 4 states times 2 quick settings, 8 runs, named by run_name.
INSTANTIATE_TEST_SUITE_P(GoodCard, GoodCardLeftIn,
                         ::testing::Combine(::testing::ValuesIn(kStates), ::testing::Bool()),
                         run_name);

TEST(GoodCard, ChecksReportWhatTheySawAndTakeTheTimeTheyMeasure) {
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  const CardReport report = rig.test(1);
  const auto summary = [&](const char* name) { return find_check(report, name)->summary; };
  // The summaries are compared as exact text.
  EXPECT_EQ(summary("probe"), "answers; addresses 0xD900 and 0xD9FF");
  EXPECT_EQ(summary("ports 1-4"), "20 patterns each way, read by port and by point");
  EXPECT_EQ(summary("counter"),
            "1.000 MHz (1.000 to 1.000) over 250 ms; 1 MHz within 1 % expected");
  EXPECT_EQ(summary("TC interrupts"),
            "at the rate of time constant 49999, period 50 ms, each with its TC status");
  EXPECT_NE(summary("debounce").find("tolerance -20 % / +20 % + 1 ms"), std::string::npos);
  const auto& debounce = find_check(report, "debounce")->details;
  // Four debounce rows; the second is the 100 Hz one.
  ASSERT_EQ(debounce.size(), 4u);
  EXPECT_EQ(debounce[1], "100 Hz (filter time 10.0 ms): changes seen after 9.9 ms to 10.0 ms");
  // Manual time: a check takes exactly the time it waited.
  EXPECT_NEAR(find_check(report, "counter")->seconds, 0.250, 0.0005);
  // Under manual time the port check waits for nothing, so it takes zero seconds.
  EXPECT_EQ(find_check(report, "ports 0-3")->seconds, 0.0);
}

// Counts calls to the other user's routine; the test requires that the run makes none.
std::atomic<int> someone_elses_calls{0};
std::int32_t someone_elses_routine(std::int32_t) {
  ++someone_elses_calls;
  return 0;
}

TEST(GoodCard, AnInterruptInUseByAnotherIsLeftAloneAndTheInterruptChecksSaySo) {
  SelftestRig rig;
  ASSERT_EQ(rig.cards.QL60258_initial(), 0);
  std::int32_t cell = 0;
  // Another user's routine is linked, interrupts enabled with their cell, and both masks set
  // before the test. The counter is reset afterwards, so only calls during the run count.
  ASSERT_EQ(rig.cards.QL60258_IRQ_process_link(0, &someone_elses_routine), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_enable(0, &cell), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqTc, 1), 0);
  someone_elses_calls = 0;
  const auto before = rig.cards.backdoor().inspect(0);

  const CardReport report = rig.test(0);

  for (const CheckResult& check : report.checks) {
    SCOPED_TRACE(check.name);
    const bool interrupt = check.name == "DIO interrupts" || check.name == "TC interrupts";
    // Only the two interrupt checks fail, saying interrupts were already enabled; the other checks
    // pass.
    EXPECT_EQ(check.outcome, interrupt ? Outcome::kFailed : Outcome::kPassed) << check.summary;
    if (interrupt) {
      EXPECT_NE(check.summary.find("already enabled when the test began"), std::string::npos);
    }
  }
  const auto after = rig.cards.backdoor().inspect(0);
  // The other user's link, enable cell and masks are all left as they were.
  EXPECT_EQ(after->routine, &someone_elses_routine);
  EXPECT_TRUE(after->enabled);
  EXPECT_EQ(after->enable_cell, &cell);
  EXPECT_EQ(after->dio_mask, 0xFF);
  EXPECT_TRUE(after->tc_mask);
  EXPECT_EQ(after->config, before->config);
  EXPECT_EQ(someone_elses_calls, 0) << "the checks' edges and terminal counts raised nothing";
}

TEST(SelftestRun, ProbesTheCardsTestsEachAndClosesTheDriver) {
  // Only cards 2 and 5 answer. Default options test every answering card, in card order.
  SelftestRig rig({2, 5});
  const Result<RunSummary> summary = run_selftest(rig.cards, rig.pace, rig.stop, {}, rig.listener);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(rig.listener.started_cards, (std::vector<CardNo>{2, 5}));
  EXPECT_EQ(rig.listener.total, 2 * kChecksPerCard);
  EXPECT_EQ(rig.listener.finished.size(), 2u * kChecksPerCard);
  ASSERT_EQ(summary->cards.size(), 2u);
  EXPECT_EQ(summary->cards[1].card, 5);
  EXPECT_TRUE(summary->all_passed());
  EXPECT_EQ(summary->count(Outcome::kPassed), 2 * kChecksPerCard);
  double checks_seconds = 0;
  for (const CardReport& card : summary->cards) {
    for (const CheckResult& check : card.checks) checks_seconds += check.seconds;
  }
  // Over one second of check time shows the timed checks really waited. The run's total equals the
  // sum of its checks within 1e-6.
  EXPECT_GT(checks_seconds, 1.0);
  EXPECT_NEAR(summary->seconds, checks_seconds, 1e-6);
  // Closing the driver also takes away the link the checks made.
  EXPECT_FALSE(rig.cards.backdoor().initialised());
  // After the run the driver is closed and card 2 has no linked routine.
  EXPECT_EQ(rig.cards.backdoor().inspect(2)->routine, nullptr);
}

TEST(SelftestRun, ACardAskedForThatDoesNotAnswerFailsItsProbe) {
  SelftestRig rig({0});
  // Cards 0 and 7 are asked for, and the reports follow that order, so cards[1] is card 7, which
  // does not answer.
  const Result<RunSummary> summary =
      run_selftest(rig.cards, rig.pace, rig.stop, {{0, 7}, RunSettings{true}}, rig.listener);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_FALSE(summary->all_passed());
  const CardReport& absent = summary->cards[1];
  EXPECT_EQ(absent.card, 7);
  EXPECT_EQ(absent.checks[0].outcome, Outcome::kFailed);
  // The probe fails with the status of the info call. Every later check is skipped and says why.
  EXPECT_EQ(absent.checks[0].summary, "the card does not answer: QL60258_info returned 2");
  EXPECT_EQ(absent.count(Outcome::kSkipped), kChecksPerCard - 1);
  EXPECT_EQ(absent.checks[1].summary, "not run: the card does not answer the probe");
  EXPECT_TRUE(summary->cards[0].passed());
}

TEST(SelftestRun, CannotStartWithoutACard) {
  SelftestRig rig(std::vector<CardNo>{});
  const Result<RunSummary> summary = run_selftest(rig.cards, rig.pace, rig.stop, {}, rig.listener);
  ASSERT_FALSE(summary.ok());
  // With no card answering, the run does not start, and the driver is left closed.
  EXPECT_EQ(summary.error(), "no card answers the probe of card numbers 0 to 47");
  EXPECT_FALSE(rig.cards.backdoor().initialised());
}

TEST(SelftestRun, CannotStartWhenTheDriverIsNotReady) {
  SelftestRig rig;
  // The driver's initial call fails once with status 9, so no check finishes.
  rig.cards.backdoor().fail("QL60258_initial", 9, sim::FaultRepeat::Once);
  const Result<RunSummary> summary = run_selftest(rig.cards, rig.pace, rig.stop, {}, rig.listener);
  ASSERT_FALSE(summary.ok());
  EXPECT_EQ(summary.error(), "the driver is not ready: QL60258_initial returned 9");
  EXPECT_TRUE(rig.listener.finished.empty());
}

}  // namespace
}  // namespace ql::selftest

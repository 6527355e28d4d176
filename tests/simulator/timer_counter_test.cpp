// The 32-bit timer/counter: counting, reload, terminal count, registers and the TC status word.
#include "simulator/timer_counter.h"

#include <gtest/gtest.h>

#include "tests/simulator/simulator_fixture.h"

namespace ql::sim {
namespace {

using namespace std::chrono_literals;
using test::ManualCards;
using test::read_status;
using test::read_tc;

// Tick-by-tick reference: one decrement per microsecond, reload after 0.
struct Reference {
  std::uint32_t count;
  std::uint32_t preload;
  // The number of ticks that found the count at 0.
  std::uint64_t terminal_counts = 0;
  // For preload 3 and start 1, successive ticks give 0, 3 (first terminal count), 2, 1, 0, 3
  // (second terminal count): a period of preload + 1.
  void tick() {
    if (count == 0) {
      count = preload;
      ++terminal_counts;
    } else {
      --count;
    }
  }
};

// Sweeps starts and preloads that include 0, with elapsed times below, at and well past one
// period, and compares advance_to's result with the ticking reference.
TEST(TimerCounterModel, AgreesWithTickingOneMicrosecondAtATime) {
  for (std::uint32_t start : {0u, 1u, 2u, 7u}) {
    for (std::uint32_t preload : {0u, 1u, 3u, 5u}) {
      for (std::int64_t elapsed : {0, 1, 2, 3, 7, 8, 9, 25, 64}) {
        SCOPED_TRACE(::testing::Message()
                     << "start " << start << " preload " << preload << " elapsed " << elapsed);
        TimerCounter timer;
        timer.set_count(start);
        timer.set_preload(preload);
        // Advancing while stopped moves the time base without counting, so counting starts at 100
        // µs rather than 0 and elapsed is measured from there.
        timer.advance_to(100us);
        timer.start();
        // advance_to returns the number of terminal counts since the previous call.
        const std::uint64_t passed = timer.advance_to(100us + std::chrono::microseconds{elapsed});

        Reference reference{start, preload};
        for (std::int64_t i = 0; i < elapsed; ++i) reference.tick();
        EXPECT_EQ(timer.count(), reference.count);
        EXPECT_EQ(passed, reference.terminal_counts);
      }
    }
  }
}

// With start 2 and preload 4, terminal counts fall at 3, 8, 13, 18 and 23 µs, so both timers
// report 5 in total and end at 4, whether they got there in one step or in 23.
TEST(TimerCounterModel, SplittingTheTimeChangesNothing) {
  TimerCounter whole;
  TimerCounter split;
  for (TimerCounter* timer : {&whole, &split}) {
    timer->set_preload(4);
    timer->set_count(2);
    timer->start();
  }
  std::uint64_t passed = 0;
  for (int step = 1; step <= 23; ++step)
    passed += split.advance_to(std::chrono::microseconds{step});
  EXPECT_EQ(whole.advance_to(23us), passed);
  EXPECT_EQ(whole.count(), split.count());
  EXPECT_EQ(whole.next_terminal_count(), split.next_terminal_count());
}

// Never started: advancing counts nothing and no terminal count is pending.
TEST(TimerCounterModel, StoppedTimerHoldsItsCount) {
  TimerCounter timer;
  timer.set_count(10);
  EXPECT_EQ(timer.advance_to(1'000us), 0u);
  EXPECT_EQ(timer.count(), 10u);
  EXPECT_FALSE(timer.next_terminal_count().has_value());
}

class TimerCounterRoutines : public ::testing::Test {
 protected:
  ManualCards rig;
  CardDriver& driver = rig.cards;
};

TEST_F(TimerCounterRoutines, TimerSetLoadsPreloadAndCounter) {
  // 65536 does not fit in 16 bits; both registers take it whole, and control 0 shows the timer is
  // left stopped.
  ASSERT_EQ(driver.QL60258_timer_set(0, 65536), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcPreload), 65536u);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 65536u);
  EXPECT_EQ(read_tc(driver, 0, kTcControl), 0u);
  rig.clock->advance(1'000us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 65536u) << "a stopped timer does not count";
}

// With preload 99 the count is 98 after 1 µs, 0 at 99 µs and 99 again at 100 µs; three more
// periods plus 10 µs leave 99 - 10 = 89.
TEST_F(TimerCounterRoutines, CountsDownOncePerMicrosecondAndReloadsAfterZero) {
  constexpr std::uint32_t kPreload = 99;
  ASSERT_EQ(driver.QL60258_timer_set(0, kPreload), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcControl), 1u);
  rig.clock->advance(1us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), kPreload - 1);
  rig.clock->advance(std::chrono::microseconds{kPreload - 1});
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 0u);
  rig.clock->advance(1us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), kPreload) << "period is preload + 1";
  rig.clock->advance(std::chrono::microseconds{3 * (kPreload + 1) + 10});
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), kPreload - 10);
}

// 1000 - 300 = 700, held through the stop; the second start must not reset the time base, so 200
// µs later the count is 500.
TEST_F(TimerCounterRoutines, StopFreezesAndStartContinues) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 1000), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  rig.clock->advance(300us);
  ASSERT_EQ(driver.QL60258_timer_stop(0), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcControl), 0u);
  rig.clock->advance(5'000us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 700u);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess) << "starting a running timer is harmless";
  rig.clock->advance(200us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 500u);
}

TEST_F(TimerCounterRoutines, ControlRegisterStartsAndStops) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 50), kSuccess);
  // Writing 1 to the control register starts the timer as timer_start does; 20 µs running and 20
  // µs stopped leave 50 - 20 = 30.
  ASSERT_EQ(driver.QL60258_TC_set(0, kTcControl, 1), kSuccess);
  rig.clock->advance(20us);
  EXPECT_EQ(read_tc(driver, 0, kTcControl), 1u);
  ASSERT_EQ(driver.QL60258_TC_set(0, kTcControl, 0), kSuccess);
  rig.clock->advance(20us);
  EXPECT_EQ(read_tc(driver, 0, kTcControl), 0u);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 30u);
}

// The preload write leaves the counter alone: it is 9 - 4 = 5 now and 0 after 5 more µs, and the
// reload 1 µs later takes the new 1000 rather than 9.
TEST_F(TimerCounterRoutines, PreloadRegisterTakesEffectAtTheNextTerminalCount) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 9), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  rig.clock->advance(4us);
  ASSERT_EQ(driver.QL60258_TC_set(0, kTcPreload, 1000), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcPreload), 1000u);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 5u);
  rig.clock->advance(6us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 1000u);
}

TEST_F(TimerCounterRoutines, TimerRegisterLoadsTheCounter) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 9), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  // Written while running: 3 reaches 0 after 3 µs and reloads to the preload 9 at 4 µs.
  ASSERT_EQ(driver.QL60258_TC_set(0, kTcTimer, 3), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 3u);
  rig.clock->advance(4us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 9u);
  // -1 stores all 32 bits, which read back unsigned as 0xFFFFFFFF.
  ASSERT_EQ(driver.QL60258_TC_set(0, kTcTimer, -1), kSuccess);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 0xFFFFFFFFu);
}

TEST_F(TimerCounterRoutines, FullThirtyTwoBitPreload) {
  ASSERT_EQ(driver.QL60258_timer_set(0, -1), kSuccess);
  std::int32_t raw = 0;
  ASSERT_EQ(driver.QL60258_TC_read(0, kTcPreload, &raw), kSuccess);
  EXPECT_EQ(raw, -1) << "all ones travels as -1";
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  // 0xFFFFFFFF µs, about 71.6 minutes of manual clock, takes the count from all ones down to 0;
  // the next microsecond reloads it.
  rig.clock->advance(std::chrono::microseconds{0xFFFFFFFFll});
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 0u);
  rig.clock->advance(1us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 0xFFFFFFFFu);
}

class DaysOfRunning : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DaysOfRunning, GiveExactCounts) {
  const std::uint32_t preload = GetParam();
  // Three days plus 12345 µs, held in 64 bits.
  constexpr std::int64_t kThreeDays = 3ll * 24 * 3600 * 1'000'000 + 12'345;
  ManualCards fresh;
  ASSERT_EQ(fresh.cards.QL60258_IRQ_mask_set(0, kIrqTc, 1), kSuccess);
  ASSERT_EQ(fresh.cards.QL60258_timer_set(0, static_cast<std::int32_t>(preload)), kSuccess);
  ASSERT_EQ(fresh.cards.QL60258_timer_start(0), kSuccess);
  fresh.clock->advance(std::chrono::microseconds{kThreeDays});
  // Started at the preload, the counter has gone round (preload + 1) states per period.
  const auto expected = preload - kThreeDays % (std::int64_t{preload} + 1);
  EXPECT_EQ(read_tc(fresh.cards, 0, kTcTimer), static_cast<std::uint32_t>(expected));
  // The many terminal counts since the mask was set still read as one.
  EXPECT_EQ(read_status(fresh.cards, 0, kStatusTc), 1);
}

// Names each case by its preload, such as Preload65535.
INSTANTIATE_TEST_SUITE_P(TimerCounterRoutines, DaysOfRunning,
                         ::testing::Values(0u, 1u, 999'999u, 65'535u, 0x7FFFFFFFu),
                         [](const auto& row) { return "Preload" + std::to_string(row.param); });

TEST_F(TimerCounterRoutines, TerminalCountSetsTcStatusOnlyWithTheTcMask) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 99), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  // Terminal counts at 100 and 200 µs pass while the mask is off; setting the mask later does not
  // bring them back.
  rig.clock->advance(250us);
  EXPECT_EQ(read_status(driver, 0, kStatusTc), 0) << "mask off: terminal counts leave no trace";

  ASSERT_EQ(driver.QL60258_IRQ_mask_set(0, kIrqTc, 1), kSuccess);
  std::int16_t mask = -1;
  ASSERT_EQ(driver.QL60258_IRQ_mask_read(0, kIrqTc, &mask), kSuccess);
  EXPECT_EQ(mask, 1);
  rig.clock->advance(49us);  // count 0 at 300 us
  EXPECT_EQ(read_status(driver, 0, kStatusTc), 0);
  rig.clock->advance(1us);  // terminal count
  EXPECT_EQ(read_status(driver, 0, kStatusTc), 1);
  EXPECT_EQ(read_status(driver, 0, kStatusTc), 0) << "the read clears the word";
  rig.clock->advance(1'000us);
  EXPECT_EQ(read_status(driver, 0, kStatusTc), 1) << "many terminal counts, one status bit";
  EXPECT_EQ(read_status(driver, 0, kStatusDio), 0);
}

// Card 0 is set but never started, so it keeps 10; card 1 counts 20 - 5 = 15.
TEST_F(TimerCounterRoutines, CardsCountOnTheirOwn) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 10), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_set(1, 20), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(1), kSuccess);
  rig.clock->advance(5us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 10u);
  EXPECT_EQ(read_tc(driver, 1, kTcTimer), 15u);
}

TEST_F(TimerCounterRoutines, ClockSetBackMakesTheCardsStandStill) {
  ASSERT_EQ(driver.QL60258_timer_set(0, 100), kSuccess);
  ASSERT_EQ(driver.QL60258_timer_start(0), kSuccess);
  rig.clock->advance(30us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 70u);
  // Setting the clock back holds the count; moving on to 40 µs counts only the 10 µs beyond the 30
  // already reached, so the count is 70 - 10 = 60.
  rig.clock->set(10us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 70u);
  rig.clock->set(40us);
  EXPECT_EQ(read_tc(driver, 0, kTcTimer), 60u);
}

}  // namespace
}  // namespace ql::sim

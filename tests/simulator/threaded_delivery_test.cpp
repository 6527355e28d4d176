// The delivery thread: interrupts arrive on their own, merge while unacknowledged, and stop with
// disable and close. Waits are bounded waits for an event, never measurements of elapsed time.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/simulator/simulator_fixture.h"

namespace ql::sim {
namespace {

using namespace std::chrono_literals;
using test::link_and_enable;
using test::ManualCards;
using test::RecordedCall;
using test::Recorder;

// Runs the simulator in Delivery::Thread mode on cards 0 and 1 under a manual clock; in this mode
// a background thread calls the linked routine by itself. Tests raise events by advancing the
// clock or by driving input pins through the backdoor. They observe the results through the
// process-wide Recorder, whose calls read the status words back from these cards. Every wait is
// bounded, and a test concludes that no call came only after pass_through_delivery has run. Tests
// that must hold the routine or act inside it install Recorder hooks and signal across threads
// with promises and atomics.
class ThreadedDelivery : public ::testing::Test {
 protected:
  // The Recorder outlives each test, so its calls and hooks are cleared here and it is pointed at
  // this test's cards.
  void SetUp() override { Recorder::instance().reset(&rig.cards); }
  void TearDown() override {
    // Close comes before the Recorder is detached: close joins the delivery thread, so no call can
    // reach the Recorder after the reset.
    EXPECT_EQ(rig.cards.QL60258_close(), kSuccess);
    Recorder::instance().reset(nullptr);
  }

  void run_timer(CardNo card, std::int32_t preload) {
    // Without the TC mask a terminal count sets no status, so nothing would be delivered.
    ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(card, kIrqTc, 1), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_set(card, preload), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_start(card), kSuccess);
  }

  // Once card 1 has been served for an edge raised now, the delivery thread has been through
  // every card at least once since: whatever another card would have had by then, it has had.
  void pass_through_delivery() {
    // Counted before the edge is raised, so the wait asks for exactly one call more.
    const std::size_t served = Recorder::instance().calls_of(1).size();
    ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(1, kIrqDio, 0xFF), kSuccess);
    // Polarity is set to the port's present level and the port is driven to the opposite level, so
    // every bit changes whatever level earlier calls left behind.
    const bool high = rig.cards.backdoor().inspect(1)->fields[0] != 0;
    ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(1, high ? 0xFF : 0x00), kSuccess);
    ASSERT_TRUE(rig.cards.backdoor().set_field_port(1, 0, high ? 0x00 : 0xFF));
    ASSERT_TRUE(Recorder::instance().wait_for_calls(1, served + 1));
  }

  ManualCards rig{{0, 1}, Delivery::Thread};
  std::int32_t cell[2] = {0, 0};
};

TEST_F(ThreadedDelivery, TerminalCountIsDeliveredWhenTheClockGetsThere) {
  link_and_enable(rig.cards, 0, &cell[0]);
  // Preload 999 gives a 1000 µs period from the start, so the advance lands on the first terminal
  // count.
  run_timer(0, 999);
  rig.clock->advance(1'000us);
  ASSERT_TRUE(Recorder::instance().wait_for_calls(0, 1));
  const auto call = Recorder::instance().calls_of(0).at(0);
  EXPECT_EQ(call.argument & 0xFF, 0);
  EXPECT_EQ(call.tc_status, 1);
}

TEST_F(ThreadedDelivery, DebouncedEdgeIsDeliveredWithoutAnyoneReadingThePin) {
  link_and_enable(rig.cards, 1, &cell[1]);
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(1, 0, 1), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(1, kIrqDio, 0x10), kSuccess);
  // Pin 4 of port 0 is raised behind the driver's back; dio_status 0x10 is that bit, matching the
  // mask.
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(1, 0, 4, true));
  rig.clock->advance(10'000us);
  ASSERT_TRUE(Recorder::instance().wait_for_calls(1, 1));
  EXPECT_EQ(Recorder::instance().calls_of(1).at(0).dio_status, 0x10);
}

TEST_F(ThreadedDelivery, EventsDuringAnUnacknowledgedInterruptMergeIntoIt) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  Recorder::instance().set_before_read([&] {
    // exchange lets only the first call block; any later calls pass straight through.
    if (first.exchange(false)) {
      entered.set_value();
      released.wait();
    }
  });
  link_and_enable(rig.cards, 0, &cell[0]);
  link_and_enable(rig.cards, 1, &cell[1]);
  run_timer(0, 99);
  rig.clock->advance(100us);
  ASSERT_EQ(entered.get_future().wait_for(60s), std::future_status::ready);

  // The routine is under way and has not read the status yet: a hundred more terminal counts.
  for (int i = 0; i < 100; ++i) rig.clock->advance(100us);
  // The timer is stopped before the release, so no terminal count can follow the routine's status
  // read.
  ASSERT_EQ(rig.cards.QL60258_timer_stop(0), kSuccess);
  release.set_value();

  pass_through_delivery();
  const auto calls = Recorder::instance().calls_of(0);
  // A hundred terminal counts during the held call still produce exactly one call, with the single
  // TC status bit set.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].tc_status, 1);
}

TEST_F(ThreadedDelivery, DisabledCardIsNoLongerCalled) {
  link_and_enable(rig.cards, 0, &cell[0]);
  link_and_enable(rig.cards, 1, &cell[1]);
  run_timer(0, 99);
  rig.clock->advance(100us);
  ASSERT_TRUE(Recorder::instance().wait_for_calls(0, 1));
  ASSERT_EQ(rig.cards.QL60258_IRQ_disable(0), kSuccess);
  // The snapshot is taken after disable; ten more periods of terminal counts must add no call.
  const std::size_t before = Recorder::instance().calls_of(0).size();
  for (int i = 0; i < 10; ++i) rig.clock->advance(100us);
  pass_through_delivery();
  EXPECT_EQ(Recorder::instance().calls_of(0).size(), before);
}

TEST_F(ThreadedDelivery, CloseStopsDeliveryAndInitialStartsItAgain) {
  link_and_enable(rig.cards, 0, &cell[0]);
  run_timer(0, 99);
  rig.clock->advance(100us);
  ASSERT_TRUE(Recorder::instance().wait_for_calls(0, 1));
  ASSERT_EQ(rig.cards.QL60258_close(), kSuccess);
  // The thread is joined: nothing can call any more.
  const std::size_t before = Recorder::instance().calls().size();
  for (int i = 0; i < 10; ++i) rig.clock->advance(100us);
  // Calling deliver_interrupts by hand after close also delivers nothing.
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  EXPECT_EQ(Recorder::instance().calls().size(), before);

  ASSERT_EQ(rig.cards.QL60258_initial(), kSuccess);
  // The timer is not restarted here: the one left running before close is expected to deliver
  // again once the card is linked and enabled again.
  link_and_enable(rig.cards, 0, &cell[0]);
  rig.clock->advance(100us);
  // before counts the calls of every card, and here they are all card 0's, since card 1 is never
  // linked.
  ASSERT_TRUE(Recorder::instance().wait_for_calls(0, before + 1));
}

TEST_F(ThreadedDelivery, RoutineMayCloseTheDriver) {
  std::promise<void> closed;
  std::atomic<bool> first{true};
  Recorder::instance().set_after_read([&](const RecordedCall&) {
    if (first.exchange(false)) {
      // close runs on the delivery thread itself, inside the routine.
      EXPECT_EQ(rig.cards.QL60258_close(), kSuccess);
      closed.set_value();
    }
  });
  link_and_enable(rig.cards, 0, &cell[0]);
  run_timer(0, 99);
  rig.clock->advance(100us);
  ASSERT_EQ(closed.get_future().wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(rig.cards.backdoor().initialised());
  // The thread lives on; a new initial from here reuses it.
  ASSERT_EQ(rig.cards.QL60258_initial(), kSuccess);
  link_and_enable(rig.cards, 0, &cell[0]);
  rig.clock->advance(100us);
  // Two calls: the one that closed the driver and one after the new initial.
  ASSERT_TRUE(Recorder::instance().wait_for_calls(0, 2));
}

TEST(SteadyClockDelivery, TimerInterruptsArriveWhileOtherThreadsUseTheCards) {
  // Constructed without a manual clock, so the timer counts in real time; no fixture is used, so
  // the Recorder is reset by hand at both ends.
  SimulatedCards cards({0, 1});
  Recorder::instance().reset(&cards);
  ASSERT_EQ(cards.QL60258_initial(), kSuccess);
  std::int32_t cell = 0;
  link_and_enable(cards, 0, &cell);
  ASSERT_EQ(cards.QL60258_IRQ_mask_set(0, kIrqTc, 1), kSuccess);
  // Preload 1999 gives a 2000 µs period, so three calls need about 6 ms of real time while the
  // panel thread keeps calling into both cards.
  ASSERT_EQ(cards.QL60258_timer_set(0, 1'999), kSuccess);
  ASSERT_EQ(cards.QL60258_timer_start(0), kSuccess);

  std::atomic<bool> stop{false};
  std::thread panel([&] {
    std::int16_t value = 0;
    std::int32_t count = 0;
    std::int16_t state = 0;
    while (!stop) {
      cards.QL60258_config_set(1, 1 << 3);
      cards.QL60258_point_set(1, 3, 2, state ^= 1);
      cards.QL60258_port_read(1, 0, &value);
      cards.QL60258_TC_read(0, kTcTimer, &count);
      cards.QL60258_IRQ_status_read(0, kStatusEnable, &value);
    }
  });
  const bool arrived = Recorder::instance().wait_for_calls(0, 3);
  // The thread is stopped and joined before the result is judged, so a timed-out wait does not
  // leave it running.
  stop = true;
  panel.join();
  EXPECT_TRUE(arrived);
  EXPECT_EQ(cards.QL60258_close(), kSuccess);
  Recorder::instance().reset(nullptr);
}

}  // namespace
}  // namespace ql::sim

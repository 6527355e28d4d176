// Interrupt requests and their delivery, driven step by step through deliver_interrupts().
#include <gtest/gtest.h>

#include "tests/simulator/simulator_fixture.h"

namespace ql::sim {
namespace {

using namespace std::chrono_literals;
using test::link_and_enable;
using test::ManualCards;
using test::read_status;
using test::RecordedCall;
using test::Recorder;

// Drives the simulated interrupt path one step at a time. A test links a routine, enables a card
// with an enable cell, raises DIO edges or timer terminal counts, and calls deliver_interrupts(),
// which returns how many cards' routines it called. Most tests link Recorder::routine, and each
// RecordedCall keeps the argument together with the DIO and TC status words the recorder read.
// Reading those words acknowledges an interrupt, and until then no further interrupt is requested
// for that card. kCellSentinel fills the enable cells so a test can see that delivery leaves their
// contents alone.
constexpr std::int32_t kCellSentinel = 0x1234567;

// Counts silent_routine's calls; SetUp zeroes it so each test counts only its own calls.
std::atomic<int> silent_calls{0};
// A routine that never reads the status words: its interrupts stay unacknowledged.
std::int32_t silent_routine(std::int32_t) {
  ++silent_calls;
  return 0;
}

class ManualDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is a single shared instance, so each test points it at its own cards here and
    // clears it, and TearDown detaches it; no test sees another test's calls.
    Recorder::instance().reset(&rig.cards);
    silent_calls = 0;
  }
  void TearDown() override { Recorder::instance().reset(nullptr); }

  // A terminal count every 100 us from now, with the TC mask on.
  void run_timer(CardNo card) {
    ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(card, kIrqTc, 1), kSuccess);
    // A preload of 99 gives the 100 us period named above, so the timer counts N + 1 microseconds
    // for a preload of N; the persistence tests show the same with 99 999 and 100 ms.
    ASSERT_EQ(rig.cards.QL60258_timer_set(card, 99), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_start(card), kSuccess);
  }
  void raise_dio(CardNo card, int bit) {
    // With every DIO mask bit on, a field bit raised on port 0 shows as 1 << bit in the DIO status
    // word, as the tests below check.
    ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(card, kIrqDio, 0xFF), kSuccess);
    ASSERT_TRUE(rig.cards.backdoor().set_field_point(card, 0, bit, true));
  }
  std::vector<RecordedCall> calls() const { return Recorder::instance().calls(); }

  ManualCards rig;
  std::int32_t cell[2] = {kCellSentinel, kCellSentinel};
};

TEST_F(ManualDelivery, LinkedAndEnabledCardIsCalledWithItsNumberAndPendingSources) {
  link_and_enable(rig.cards, 1, &cell[1]);
  raise_dio(1, 3);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  ASSERT_EQ(calls().size(), 1u);
  // The argument's low byte carries the card number and bits 8 and 9 flag DIO and TC pending, so a
  // TC interrupt on card 1 arrives as 1 | 0x200 = 0x201.
  EXPECT_EQ(calls()[0].argument & 0xFF, 1);
  EXPECT_EQ(calls()[0].argument & 0x300, 0x100) << "bit 8: DIO pending";
  EXPECT_EQ(calls()[0].dio_status, 1 << 3);
  EXPECT_EQ(calls()[0].tc_status, 0);

  run_timer(1);
  rig.clock->advance(100us);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(calls()[1].argument, 1 | 0x200) << "bit 9: TC pending";
  EXPECT_EQ(calls()[1].tc_status, 1);
}

TEST_F(ManualDelivery, NothingIsDeliveredWithoutLinkAndEnable) {
  raise_dio(0, 0);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_process_link(0, &Recorder::routine), kSuccess);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0) << "linked but not enabled";
  EXPECT_TRUE(calls().empty());
}

TEST_F(ManualDelivery, EnablingWithAStatusPendingRequestsAnInterrupt) {
  raise_dio(0, 2);
  ASSERT_EQ(rig.cards.QL60258_IRQ_process_link(0, &Recorder::routine), kSuccess);
  // The DIO edge is raised before the link and the enable, so this request comes from status that
  // was already pending when the card was enabled, not from a new edge.
  ASSERT_EQ(rig.cards.QL60258_IRQ_enable(0, &cell[0]), kSuccess);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(calls()[0].dio_status, 1 << 2);
}

TEST_F(ManualDelivery, EnabledCardKeepsItsRequestUntilLinked) {
  ASSERT_EQ(rig.cards.QL60258_IRQ_enable(0, &cell[0]), kSuccess);
  raise_dio(0, 5);
  // Enabled but not linked: there is nothing to call, yet the request is kept, so the link alone
  // is enough for it to be delivered.
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_process_link(0, &Recorder::routine), kSuccess);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 1);
}

TEST_F(ManualDelivery, EventsMergeIntoOneInterrupt) {
  link_and_enable(rig.cards, 0, &cell[0]);
  run_timer(0);
  raise_dio(0, 1);
  // At 100 us a period this is a thousand terminal counts, yet the TC word reads 1 and they all
  // end up in one delivery. The DIO word collects bits 1 and 6, 0x02 | 0x40 = 0x42.
  rig.clock->advance(100'000us);  // a thousand terminal counts
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 6, true));
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].dio_status, 0x42);
  EXPECT_EQ(calls()[0].tc_status, 1);
}

TEST_F(ManualDelivery, UnreadInterruptHoldsBackTheNextOne) {
  ASSERT_EQ(rig.cards.QL60258_IRQ_process_link(0, &silent_routine), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_enable(0, &cell[0]), kSuccess);
  run_timer(0);
  rig.clock->advance(100us);
  // silent_routine reads no status, so after this delivery the card waits for an acknowledgement;
  // ten more periods pass below, but nothing is delivered.
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  rig.clock->advance(1'000us);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0) << "still waiting for the status read";
  EXPECT_TRUE(rig.cards.backdoor().inspect(0)->awaiting_acknowledge);

  // Reading the TC word from outside the routine returns 1 and acknowledges the interrupt. One
  // more period then raises a fresh terminal count, which becomes the second call.
  EXPECT_EQ(read_status(rig.cards, 0, kStatusTc), 1);
  rig.clock->advance(100us);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(silent_calls, 2);
}

TEST_F(ManualDelivery, EventAfterTheRoutineReadTheStatusRequestsTheNextInterrupt) {
  link_and_enable(rig.cards, 0, &cell[0]);
  run_timer(0);
  rig.clock->advance(100us);
  bool advanced = false;
  // The hook runs once, after the recorder has read the status words. Advancing a period there
  // raises a terminal count after the acknowledgement, so a second delivery follows and a third
  // finds nothing.
  Recorder::instance().set_after_read([&](const RecordedCall&) {
    if (!advanced) rig.clock->advance(100us);
    advanced = true;
  });
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(calls()[1].tc_status, 1);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
}

TEST_F(ManualDelivery, ReadingTheStatusToZeroWithdrawsAnUndeliveredInterrupt) {
  link_and_enable(rig.cards, 0, &cell[0]);
  raise_dio(0, 0);
  EXPECT_TRUE(rig.cards.backdoor().inspect(0)->interrupt_requested);
  // Reading the DIO word clears it, and with no source left the request is withdrawn before
  // delivery.
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 1);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
}

TEST_F(ManualDelivery, ReadingOneWordLeavesTheRequestForTheOther) {
  link_and_enable(rig.cards, 0, &cell[0]);
  run_timer(0);
  raise_dio(0, 0);
  rig.clock->advance(100us);
  // Only the DIO word is cleared; the pending terminal count keeps the request, so delivery still
  // happens and carries tc_status 1.
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 1);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(calls()[0].tc_status, 1);
}

TEST_F(ManualDelivery, DisableDropsTheRequestAndStopsDelivery) {
  link_and_enable(rig.cards, 0, &cell[0]);
  raise_dio(0, 4);
  ASSERT_EQ(rig.cards.QL60258_IRQ_disable(0), kSuccess);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusEnable), 0);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  // An edge on bit 7 while disabled is stored in the status word but requests nothing. After the
  // re-enable the word holds bits 4 and 7, 0x10 | 0x80 = 0x90.
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 7, true));
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
  EXPECT_NE(rig.cards.backdoor().inspect(0)->routine, nullptr) << "the link stays";

  ASSERT_EQ(rig.cards.QL60258_IRQ_enable(0, &cell[0]), kSuccess);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1) << "the words still hold the edges";
  EXPECT_EQ(calls()[0].dio_status, 0x90);
}

TEST_F(ManualDelivery, EnableStateAndCellAreKeptAndTheCellIsNotWritten) {
  EXPECT_EQ(read_status(rig.cards, 1, kStatusEnable), 0);
  link_and_enable(rig.cards, 1, &cell[1]);
  EXPECT_EQ(read_status(rig.cards, 1, kStatusEnable), 1);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusEnable), 0);
  EXPECT_EQ(rig.cards.backdoor().inspect(1)->enable_cell, &cell[1]);
  raise_dio(1, 0);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  // The driver keeps the enable cell's address, as the inspect check shows, but delivery leaves
  // the cell's contents at the sentinel.
  EXPECT_EQ(cell[1], kCellSentinel);
}

TEST_F(ManualDelivery, CardsAreDeliveredIndependently) {
  link_and_enable(rig.cards, 0, &cell[0]);
  link_and_enable(rig.cards, 1, &cell[1]);
  raise_dio(0, 0);
  raise_dio(1, 1);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 2);
  // calls_of splits the records by card, so each card's own edge is checked apart: bit 0 on card 0
  // and bit 1 on card 1.
  EXPECT_EQ(Recorder::instance().calls_of(0).at(0).dio_status, 0x01);
  EXPECT_EQ(Recorder::instance().calls_of(1).at(0).dio_status, 0x02);
}

TEST_F(ManualDelivery, CloseUnlinksDisablesAndStopsDelivery) {
  link_and_enable(rig.cards, 0, &cell[0]);
  raise_dio(0, 0);
  ASSERT_EQ(rig.cards.QL60258_close(), kSuccess);
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);

  ASSERT_EQ(rig.cards.QL60258_initial(), kSuccess);
  const auto snapshot = rig.cards.backdoor().inspect(0);
  EXPECT_EQ(snapshot->routine, nullptr);
  EXPECT_FALSE(snapshot->enabled);
  // Close removes the driver's link and enable, but the card's DIO status stays, and after a new
  // initial call nothing is delivered until the card is linked and enabled again.
  EXPECT_EQ(snapshot->dio_status, 0x01) << "the card itself keeps its status";
  EXPECT_EQ(rig.cards.deliver_interrupts(), 0);
}

TEST_F(ManualDelivery, TheBackDoorCountsEveryCallOfEachCardsRoutineThroughAClose) {
  auto delivered = [this](CardNo card) {
    return rig.cards.backdoor().inspect(card)->interrupts_delivered;
  };
  link_and_enable(rig.cards, 0, &cell[0]);
  link_and_enable(rig.cards, 1, &cell[1]);
  run_timer(0);
  for (int i = 0; i < 3; ++i) {
    rig.clock->advance(100us);
    ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  }
  // The timer is still running: three single periods and then ten periods merged into one give
  // card 0 four deliveries in all.
  rig.clock->advance(1'000us);  // ten terminal counts, merged into one interrupt
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  raise_dio(1, 2);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  EXPECT_EQ(delivered(0), 4u);
  EXPECT_EQ(delivered(1), 1u);

  ASSERT_EQ(rig.cards.QL60258_close(), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_initial(), kSuccess);
  EXPECT_EQ(delivered(0), 4u) << "a close keeps the count";
  link_and_enable(rig.cards, 0, &cell[0]);
  rig.clock->advance(100us);
  ASSERT_EQ(rig.cards.deliver_interrupts(), 1);
  // The count of 4 survives the close and the initial call, and one more period after relinking
  // takes it to 5.
  EXPECT_EQ(delivered(0), 5u);
}

}  // namespace
}  // namespace ql::sim

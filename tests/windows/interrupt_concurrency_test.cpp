// Interrupts serviced on the simulated driver's own delivery thread while the user-interface side
// runs the refreshes of the main and Interrupt windows: every interrupt is counted once, for its
// own card, whatever the refreshes do meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/global_state.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "simulator/simulated_cards.h"
#include "tests/support/test_time.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/panel_assembly.h"

namespace ql {
namespace {

constexpr CardNo kInterrupting[] = {0, 1};
constexpr CardNo kCurrentCard = 2;  // the card the windows show; it never interrupts
constexpr int kRounds = 150;
// User-interface steps of 20 ms per round: at least a refresh of both windows (200 ms) runs while
// the delivery thread services the round's interrupts, and a bound makes a lost interrupt fail
// the test instead of hanging it.
constexpr std::int64_t kStepMs = 20;
constexpr int kMinStepsPerRound = 10;
constexpr int kStepsPerRoundLimit = 200000;

class InterruptConcurrency : public ::testing::Test {
 protected:
  ~InterruptConcurrency() override {
    cards.QL60258_close();  // stops and joins the delivery thread: no routine runs after this
  }

  // Links and enables a card's interrupt through the enable box, as a user would with that card
  // number typed into the selector.
  void link(CardNo card) {
    FrmInterrupt& w = panel.interrupt();
    panel.main().ID.set_text(std::to_string(card));
    if (w.enable_irq.value() == 1) w.enable_irq.user_click();  // unchecking disables first
    w.enable_irq.user_click();
    ASSERT_EQ(w.link_status.value(), 1);
  }

  std::int32_t dio_count(CardNo card) { return global().dio_irq_count[card].load(); }

  rt::VirtualClock window_clock;
  rt::RecordingMessages messages;
  std::shared_ptr<sim::ManualClock> card_clock = std::make_shared<sim::ManualClock>();
  sim::SimulatedCards cards{{0, 1, 2}, card_clock, sim::Delivery::Thread};
  PanelAssembly assembly{window_clock, messages, cards};
  Panel& panel = assembly.panel();
  // No delivery here: the cards' own thread delivers, beside the refreshes on this thread.
  test::TestTime time{*card_clock, window_clock};
};

TEST_F(InterruptConcurrency, TwoCardsAreCountedExactlyInTheirOwnSlots) {
  ASSERT_TRUE(panel.start());
  ASSERT_EQ(panel.main().ID.text(), std::to_string(kCurrentCard));
  for (CardNo card : kInterrupting) {
    // Input IN 00 interrupts on its rising edge; these cards keep their power-up "No Debounce".
    ASSERT_EQ(cards.QL60258_IRQ_mask_set(card, kIrqDio, 1), 0);
    link(card);
  }
  panel.main().ID.set_text(std::to_string(kCurrentCard));
  sim::Backdoor backdoor = cards.backdoor();

  for (int round = 1; round <= kRounds; ++round) {
    // Both cards raise an interrupt at once.
    for (CardNo card : kInterrupting) ASSERT_TRUE(backdoor.set_field_point(card, 0, 0, true));
    int steps = 0;
    while (steps < kMinStepsPerRound || dio_count(kInterrupting[0]) < round ||
           dio_count(kInterrupting[1]) < round) {
      ASSERT_LT(++steps, kStepsPerRoundLimit) << "round " << round;
      time.advance(kStepMs);  // the windows' refreshes run on this thread meanwhile
      std::this_thread::yield();
    }
    // The falling edge does not count.
    for (CardNo card : kInterrupting) ASSERT_TRUE(backdoor.set_field_point(card, 0, 0, false));
  }
  time.advance(400);  // a few more refreshes after the last interrupt

  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    SCOPED_TRACE(slot);
    const bool interrupting = slot == 0 || slot == 1;
    EXPECT_EQ(global().dio_irq_count[slot].load(), interrupting ? kRounds : 0);
    EXPECT_EQ(global().tc_irq_count[slot].load(), 0);
    EXPECT_EQ(global().dio_irq_status[slot].load(), interrupting ? 1 : 0);
    EXPECT_EQ(global().tc_irq_status[slot].load(), 0);
  }

  // The main window shows each card's own count once the card is current.
  for (CardNo card : kInterrupting) {
    panel.main().ID.set_text(std::to_string(card));
    time.advance(200);
    EXPECT_EQ(panel.main().IRQ_cnt.caption_now(), "DIO IRQ Counter :  " + std::to_string(kRounds));
  }
}

}  // namespace
}  // namespace ql

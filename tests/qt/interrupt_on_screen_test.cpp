// A DIO interrupt counted by the running program: real widgets, the simulated cards' own delivery
// thread and real time, as an operator would see it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "core/global_state.h"
#include "runtime/qt/qt_front_end.h"
#include "simulator/simulated_cards.h"
#include "tests/qt/panel_on_screen.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/panel_assembly.h"

namespace ql {
namespace {

using test::on_the_box;

// Builds the panel over simulated cards that run on a steady clock with their own delivery thread,
// so interrupts arrive on their own in real time. The members are initialised in declaration
// order, so the front end exists before the assembly takes it and is destroyed after it, and the
// references below are bound to the assembly once it is built.
struct LivePanel {
  rt::QtFrontEnd front_end;
  sim::SimulatedCards cards{{0, 1}};  // steady clock, delivery thread
  PanelAssembly assembly{front_end, front_end, cards};
  rt::Runtime& runtime = assembly.runtime();
  Global& global = assembly.shared();
  Panel& panel = assembly.panel();

  template <typename W>
  W* widget(const rt::Control& control) {
    // qobject_cast gives null when the control has no widget or the widget is not a W, and the
    // ASSERT_NE checks after each lookup rely on that.
    return qobject_cast<W*>(front_end.widget(control));
  }
};

TEST(InterruptOnScreen, TickingAnOutputThroughTheLoopbackPlugCountsADioInterrupt) {
  LivePanel live;
  ASSERT_TRUE(live.panel.start());
  FrmMain& main = live.panel.main();
  FrmInterrupt& interrupt = live.panel.interrupt();

  // Port 3 to output mode: it drives port 0's inputs through the plug.
  auto* port3_mode = live.widget<QComboBox>(main.switch_[3]);
  ASSERT_NE(port3_mode, nullptr);
  // One step down from the first entry. The assertion below confirms that the selector stands on
  // entry 1 before anything depends on port 3 driving.
  QTest::keyClick(port3_mode, Qt::Key_Down);
  ASSERT_EQ(main.switch_[3].list_index(), 1);

  // Opens the interrupt window through its menu entry, as the operator would, before its boxes are
  // clicked.
  main.Interrupt.user_click();
  auto* mask_bit0 = live.widget<QAbstractButton>(interrupt.dio_in[0]);
  auto* enable = live.widget<QAbstractButton>(interrupt.enable_irq);
  ASSERT_NE(mask_bit0, nullptr);
  ASSERT_NE(enable, nullptr);
  // Bit 0 of the mask goes on, then the enable. Both are read back as 1 below, so a click that
  // missed its box fails here rather than as a timeout later.
  QTest::mouseClick(mask_bit0, Qt::LeftButton, {}, on_the_box(*mask_bit0));
  QTest::mouseClick(enable, Qt::LeftButton, {}, on_the_box(*enable));
  ASSERT_EQ(interrupt.dio_in[0].value(), 1);
  ASSERT_EQ(interrupt.link_status.value(), 1);

  auto* out30 = live.widget<QAbstractButton>(main.OutP[24]);
  ASSERT_NE(out30, nullptr);
  // This output tick is the only change made after the interrupt is enabled, so the count that
  // follows comes from it.
  QTest::mouseClick(out30, Qt::LeftButton, {}, on_the_box(*out30));

  auto* counter = live.widget<QLabel>(main.IRQ_cnt);
  auto* status_bit0 = live.widget<QAbstractButton>(interrupt.in_status[0]);
  // Latched across polls. The status box can be on for only part of the wait, so once it is seen
  // it stays counted while the counter label catches up.
  bool status_shown = false;
  // qWaitFor keeps processing events while it polls, for up to 10000 ms. The delivery thread posts
  // the interrupt in real time, so a single check would race it.
  const bool counted = QTest::qWaitFor(
      [&] {
        status_shown = status_shown || status_bit0->isChecked();
        return status_shown && counter->text() == "DIO IRQ Counter :  1";
      },
      10'000);
  EXPECT_TRUE(counted) << counter->text().toStdString();
  EXPECT_TRUE(status_shown);
  // The count is kept per card: card 1, the one selected, gets the single interrupt and card 0
  // stays at 0.
  EXPECT_EQ(live.global.dio_irq_count[1].load(), 1);
  EXPECT_EQ(live.global.dio_irq_count[0].load(), 0);

  main.Quit.user_click();
  EXPECT_TRUE(live.runtime.ended());
}

}  // namespace
}  // namespace ql

#include "soak/soak_operator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <utility>

#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/timer/t_c_simple.h"

namespace ql::soak {

namespace {

constexpr int kTickMs = 100;
// The set-up is done by then; the first minute starts here.
constexpr int kFirstMinuteMs = 10'000;
constexpr int kMinuteMs = 60'000;
// The entries of the card selector's list: cards 0 and 1.
constexpr int kCard0 = 0;
constexpr int kCard1 = 1;

}  // namespace

SoakOperator::SoakOperator(Panel& panel, rt::QtFrontEnd& front_end, std::chrono::seconds duration,
                           std::function<void()> before_exit)
    : panel_(panel),
      front_end_(front_end),
      duration_(duration),
      before_exit_(std::move(before_exit)),
      set_up_(set_up()),
      minute_(one_minute()) {
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void SoakOperator::start() {
  clock_.start();
  minute_start_ms_ = kFirstMinuteMs;
  timer_.start();
}

std::vector<SoakOperator::Step> SoakOperator::set_up() {
  FrmInterrupt& irq = panel_.interrupt();
  TcSimple& timer = panel_.timer();
  FrmMain& main = panel_.main();
  return {
      {500, [this, &main] { menu(main.Interrupt); }},
      {700, [this, &main] { menu(main.Timer); }},
      // Card 0: DIO mask on input 0 (the field signal's), time constant 0 set and started while
      // its TC mask is off, then the TC mask and the interrupt on.
      {1000, [this] { pick_card(kCard0); }},
      {1500, [this, &irq] { tick_box(irq.dio_in[0], true); }},
      {1700, [this, &irq] { tick_box(irq.tc1, false); }},
      {2000, [this, &timer] { type(timer.reload_value0, "0", false); }},
      {2200, [this, &timer] { click(timer.Cmd_set0); }},
      {2500, [this, &timer] { click(timer.start_tc); }},
      {3000, [this, &irq] { tick_box(irq.tc1, true); }},
      {3200, [this, &irq] { tick_box(irq.enable_irq, true); }},
      // Card 1: its TC interrupt at the fastest rate the warning allows, and AUTO.
      {4000, [this] { pick_card(kCard1); }},
      {4500, [this, &irq] { tick_box(irq.tc1, true); }},
      {4700, [this, &irq] { tick_box(irq.enable_irq, true); }},
      {5000, [this, &timer] { type(timer.reload_value0, "65536", true); }},
      {5500, [this, &timer] { click(timer.start_tc); }},
      {6000, [this] { auto_walk(true); }},
  };
}

std::vector<SoakOperator::Step> SoakOperator::one_minute() {
  FrmInterrupt& irq = panel_.interrupt();
  TcSimple& timer = panel_.timer();
  FrmMain& main = panel_.main();
  return {
      // Mask and polarity boxes of card 1, on and off again.
      {0, [this, &irq] { click(irq.dio_in[3]); }},
      {1000, [this, &irq] { click(irq.dio_in[3]); }},
      {2000, [this, &irq] { click(irq.pol_1[2]); }},
      {3000, [this, &irq] { click(irq.pol_1[2]); }},
      // The TC registers.
      {4000, [this, &timer] { choose(timer.set_tc, kTcTimer); }},
      {4200, [this, &timer] { click(timer.com_read_tc); }},
      {5000, [this, &timer] { choose(timer.set_tc, kTcPreload); }},
      {5200, [this, &timer] { click(timer.com_read_tc); }},
      // Card 1 slows down to a terminal count every half second.
      {6000, [this, &timer] { type(timer.reload_value0, "499999", false); }},
      {6200, [this, &timer] { click(timer.Cmd_set0); }},
      // A quiet spell: card 0's timer stops, only its DIO edges and card 1's slow TC remain.
      {8000, [this] { auto_walk(false); }},
      {8200, [this] { pick_card(kCard0); }},
      {9000, [this, &timer] { click(timer.com_read_tc); }},
      {10000, [this, &timer] { click(timer.stop_tc); }},
      {11000, [this] { pick_card(kCard1); }},
      {11200, [this] { auto_walk(true); }},
      // Card 0 back at full speed: its TC mask off while the timer starts, then on again.
      {30000, [this] { auto_walk(false); }},
      {30200, [this] { pick_card(kCard0); }},
      {30500, [this, &irq] { tick_box(irq.tc1, false); }},
      {31000, [this, &timer] { click(timer.start_tc); }},
      {32000, [this, &irq] { tick_box(irq.tc1, true); }},
      // Card 1 fast again.
      {33000, [this] { pick_card(kCard1); }},
      {33500, [this, &timer] { type(timer.reload_value0, "65536", true); }},
      {34000, [this] { auto_walk(true); }},
      // The windows hidden and shown again.
      {40000, [this, &irq] { click(irq.Exitdoor); }},
      {41000, [this, &main] { menu(main.Interrupt); }},
      {42000, [this, &timer] { click(timer.chk_exit); }},
      {43000, [this, &main] { menu(main.Timer); }},
      // An output ticked by hand while AUTO walks: the next step clears it.
      {45000, [this, &main] { click(main.OutP[5]); }},
  };
}

void SoakOperator::tick() {
  close_message_box();
  if (finished_) return;
  const std::int64_t now = clock_.elapsed();
  if (now >= std::chrono::milliseconds(duration_).count()) {
    finished_ = true;
    timer_.stop();
    if (before_exit_) before_exit_();
    click(panel_.main().exit);
    return;
  }
  while (next_set_up_ < set_up_.size() && set_up_[next_set_up_].at_ms <= now) {
    set_up_[next_set_up_++].act();
  }
  if (now < minute_start_ms_) return;
  while (next_in_minute_ < minute_.size() &&
         minute_start_ms_ + minute_[next_in_minute_].at_ms <= now) {
    minute_[next_in_minute_++].act();
  }
  if (now >= minute_start_ms_ + kMinuteMs) {
    minute_start_ms_ += kMinuteMs;
    next_in_minute_ = 0;
    ++cycles_;
  }
}

void SoakOperator::close_message_box() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr) return;
  message_boxes_.push_back(box->text().toStdString());
  box->done(QMessageBox::Ok);
}

void SoakOperator::click(const rt::Control& control) {
  QWidget* widget = counted(front_end_.widget(control));
  if (widget == nullptr) return;
  // A check box is clicked on its box, a button in its middle.
  const bool check_box = control.kind() == rt::ControlKind::CheckBox;
  const QPoint where = check_box ? QPoint(6, widget->height() / 2) : widget->rect().center();
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
}

void SoakOperator::tick_box(const rt::CheckBox& box, bool ticked) {
  if ((box.value_now() != 0) != ticked) click(box);
}

void SoakOperator::choose(const rt::Control& list, int index) {
  auto* combo = counted(qobject_cast<QComboBox*>(front_end_.widget(list)));
  if (combo == nullptr) return;
  // What the list does when the user picks an entry with the mouse.
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

void SoakOperator::type(const rt::TextBox& box, const QString& text, bool enter) {
  auto* edit = counted(qobject_cast<QLineEdit*>(front_end_.widget(box)));
  if (edit == nullptr) return;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  if (enter) QTest::keyClick(edit, Qt::Key_Return);
}

void SoakOperator::menu(const rt::MenuItem& item) {
  QAction* action = counted(front_end_.action(item));
  if (action == nullptr) return;
  action->trigger();
}

void SoakOperator::pick_card(int list_index) {
  choose(panel_.main().ID, list_index);
}

void SoakOperator::auto_walk(bool on) {
  tick_box(panel_.main().chkAuto, on);
}

}  // namespace ql::soak

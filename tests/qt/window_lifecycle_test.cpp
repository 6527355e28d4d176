// Windows on screen through their life: created on first touch, hidden and shown, destroyed by
// the close box, and the end of the program; and the hosts the model runs on (timers, message
// box).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "tests/qt/panel_window.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::DialogWindow;
using test::flush_deferred_deletes;
using test::FrontEndTest;
using test::Harness;
using test::PanelWindow;
using test::window_layout;

// Lets the event loop run until `done` holds; gives up after a generous bound so that a broken
// front end fails the test instead of hanging it.
bool process_events_until(const std::function<bool()>& done) {
  for (int round = 0; round < 1000 && !done(); ++round) QTest::qWait(5);
  return done();
}

TEST_F(FrontEndTest, LookingAtAWindowDoesNotCreateIt) {
  EXPECT_EQ(front_end().widget(second_window()), nullptr);
  EXPECT_EQ(front_end().widget(second_window().out), nullptr);
  EXPECT_FALSE(second_window().created());

  // The first touch creates the window, hidden, with its Load run once.
  h().run([&] { second_window().out.value(); });
  QWidget* top = front_end().widget(second_window());
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(top->isVisible());
  EXPECT_EQ(second_window().counts.loads, 1);
  EXPECT_EQ(front_end().widget(main_window()), nullptr);
}

TEST_F(FrontEndTest, HidingKeepsTheWidgetsAndTheCloseBoxDestroysThem) {
  h().show(second_window());
  QPointer<QWidget> top = front_end().widget(second_window());
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isVisible());
  auto* out = dynamic_cast<QCheckBox*>(front_end().widget(second_window().out));
  ASSERT_NE(out, nullptr);
  QTest::mouseClick(out, Qt::LeftButton, {}, QPoint(6, out->height() / 2));
  ASSERT_EQ(second_window().out.value_now(), 1);

  h().run([&] { second_window().hide(); });
  EXPECT_FALSE(top->isVisible());
  h().show(second_window());
  EXPECT_EQ(front_end().widget(second_window()), top.data());
  EXPECT_TRUE(top->isVisible());
  EXPECT_TRUE(out->isChecked());
  EXPECT_EQ(second_window().counts.loads, 1);

  // The title-bar close box: the model destroys the window; its widgets go with it.
  top->close();
  EXPECT_FALSE(second_window().created());
  EXPECT_EQ(front_end().widget(second_window()), nullptr);
  EXPECT_EQ(front_end().widget(second_window().out), nullptr);
  flush_deferred_deletes();
  EXPECT_TRUE(top.isNull());

  // The next touch builds everything afresh from the layout.
  h().run([&] { second_window().out.value(); });
  auto* fresh = dynamic_cast<QCheckBox*>(front_end().widget(second_window().out));
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->isChecked());
  EXPECT_EQ(second_window().counts.loads, 2);
}

TEST_F(FrontEndTest, ShowingAShownWindowRaisesAndActivatesItEveryTime) {
  h().show(main_window());
  h().show(second_window());
  QWidget* main_top = front_end().widget(main_window());
  QWidget* second_top = front_end().widget(second_window());
  ASSERT_NE(main_top, nullptr);
  ASSERT_NE(second_top, nullptr);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // The user goes back to the main window, which comes over the other one.
    main_top->raise();
    main_top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_top));
    ASSERT_TRUE(second_top->isVisible());

    h().show(second_window());
    EXPECT_TRUE(QTest::qWaitForWindowActive(second_top));
    EXPECT_EQ(QApplication::activeWindow(), second_top);
    EXPECT_EQ(second_window().counts.loads, 1);
  }
}

// Each way of ending the program quits the running event loop with the code the program gave.
struct ProgramEnding {
  const char* name;
  std::function<void(Harness&)> user_action;
  int exit_code;
};

std::string row_label(const ProgramEnding& row) {
  return test::row_name(row.name);
}
void PrintTo(const ProgramEnding& row, std::ostream* out) {
  *out << row_label(row);
}

const ProgramEnding kProgramEndings[] = {
    {"close box of the main window", [](Harness& h) { h.front_end.widget(h.main)->close(); }, 7},
    {"Ctrl+Q",
     [](Harness& h) {
       QWidget* top = h.front_end.widget(h.main);
       QApplication::setActiveWindow(top);
       QTest::keyClick(top, Qt::Key_Q, Qt::ControlModifier);
     },
     3},
    {"exit button",
     [](Harness& h) {
       QTest::mouseClick(dynamic_cast<QAbstractButton*>(h.front_end.widget(h.main.exit)),
                         Qt::LeftButton);
     },
     5},
};

class FrontEndProgramEnding : public ::testing::TestWithParam<ProgramEnding> {};

TEST_P(FrontEndProgramEnding, QuitsTheEventLoopWithTheExitCode) {
  const ProgramEnding& c = GetParam();
  {
    Harness h;
    h.main.on_unload = [&h] { h.runtime.end(7); };
    h.main.quit.on_click = [&h] { h.runtime.end(3); };
    h.main.exit.on_click = [&h] { h.runtime.end(5); };
    bool after_end_ran = false;
    h.main.out.on_click = [&] { after_end_ran = true; };
    h.show(h.main);
    h.show(h.second);
    QWidget* top = h.front_end.widget(h.main);
    ASSERT_NE(top, nullptr);
    QTimer::singleShot(0, [&] { c.user_action(h); });

    EXPECT_EQ(QApplication::exec(), c.exit_code);
    EXPECT_TRUE(h.front_end.ended());
    EXPECT_EQ(h.front_end.exit_code(), c.exit_code);
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(h.front_end.widget(h.second)->isVisible());
    // Nothing runs after the end.
    QTest::mouseClick(dynamic_cast<QAbstractButton*>(h.front_end.widget(h.main.out)),
                      Qt::LeftButton);
    EXPECT_FALSE(after_end_ran);
  }
  flush_deferred_deletes();
}

INSTANTIATE_TEST_SUITE_P(FrontEndProgramEnd, FrontEndProgramEnding,
                         ::testing::ValuesIn(kProgramEndings), test::RowLabel{});

TEST_F(FrontEndTest, AnEndDuringStartUpIsReportedWithoutAnEventLoop) {
  main_window().on_unload = nullptr;
  // A Load that ends the program: the show never happens.
  struct EndingWindow : PanelWindow {
    using PanelWindow::PanelWindow;
    void Load() override { runtime().end(2); }
  } starting(h().runtime, window_layout("frm_Start", true));

  EXPECT_FALSE(h().run([&] { starting.show(); }));
  EXPECT_TRUE(front_end().ended());
  EXPECT_EQ(front_end().exit_code(), 2);
  QWidget* top = front_end().widget(starting);
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(top->isVisible());

  // With no loop to leave, nothing was told to quit: a local event loop (a dialog's) still runs.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop] { loop.exit(4); });
  EXPECT_EQ(loop.exec(), 4);
}

TEST_F(FrontEndTest, ModelTimersRunOnPreciseQTimers) {
  DialogWindow& w = second_window();
  h().run([&] { w.ticker.set_enabled(true); });
  const QTimer* qtimer = front_end().timer(w.ticker);
  ASSERT_NE(qtimer, nullptr);
  EXPECT_EQ(qtimer->timerType(), Qt::PreciseTimer);
  EXPECT_EQ(qtimer->interval(), 5);
  EXPECT_TRUE(qtimer->isActive());
  // It ticks while the window is hidden.
  EXPECT_TRUE(process_events_until([&] { return w.counts.ticks >= 3; }));

  h().run([&] { w.ticker.set_enabled(false); });
  EXPECT_FALSE(qtimer->isActive());
}

TEST_F(FrontEndTest, TheMessageBoxIsModalWithTheApplicationTitleAndOneOkButton) {
  h().show(main_window());
  struct Seen {
    QString title;
    QString text;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
  } seen;
  bool returned = false;
  QTimer::singleShot(0, [&] {
    auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), static_cast<int>(box->buttons().size()),
            box->windowModality()};
    EXPECT_FALSE(returned);
    box->button(QMessageBox::Ok)->click();
  });
  h().run([&] { h().runtime.message_box("QL60258 Error   (Code#5)"); });
  returned = true;
  EXPECT_EQ(seen.title, "QL60258");
  EXPECT_EQ(seen.text, "QL60258 Error   (Code#5)");
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

}  // namespace
}  // namespace ql::rt

// The real panel on screen: mouse clicks and keys on its Qt widgets reach the cards, show the
// other windows and end the program the regular way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/qt/panel_on_screen.h"
#include "tests/support/row_names.h"

namespace ql {
namespace {

using test::flush_deferred_deletes;
using test::on_the_box;
using test::PanelOnScreen;

// Each test gets a freshly built panel, started in SetUp. Ending the program ends a panel for
// good, so no panel is shared between tests.
class PanelWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p().panel.start()); }
  void TearDown() override {
    // The panel goes first, then the deferred deletes run, so its widgets are really gone before
    // the next test builds its own.
    screen_.reset();
    flush_deferred_deletes();
  }

  PanelOnScreen& p() { return *screen_; }
  FrmMain& main_window() { return p().panel.main(); }

  std::unique_ptr<PanelOnScreen> screen_ = std::make_unique<PanelOnScreen>();
};

TEST_F(PanelWidgetsTest, ClickingAnOutputBoxWritesThePointToTheSelectedCard) {
  // The box is looked up by its index, 23, while its caption ends in 27. The checks below pin both
  // so that a shifted mapping shows up.
  auto* box = dynamic_cast<QAbstractButton*>(p().widget(main_window().OutP[23]));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->objectName(), "OutP_23");
  ASSERT_TRUE(box->text().endsWith("27")) << box->text().toStdString();
  ASSERT_TRUE(box->isVisible());
  // Cards 0 and 1 are present; the selector shows the last one found.
  ASSERT_EQ(main_window().ID.text_now(), "1");
  // A snapshot of card 0, compared at the end to show that the clicks touched only the selected
  // card.
  const auto card0_before = p().cards.backdoor().inspect(0);
  ASSERT_TRUE(card0_before.has_value());
  // Emptied here so that each take() below returns only the calls made by that one click.
  p().trace.clear();

  struct Step {
    bool checked;
    const char* call;
  };
  // The box starts unchecked and each click flips it, so the steps must run in this order: the
  // first click sets card 1, port 2, point 7 to 1 and the second sets it back to 0, each as
  // exactly one driver call.
  const Step steps[] = {{true, "QL60258_point_set(1, 2, 7, 1) = 0"},
                        {false, "QL60258_point_set(1, 2, 7, 0) = 0"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.call);
    QTest::mouseClick(box, Qt::LeftButton, {}, on_the_box(*box));
    EXPECT_EQ(box->isChecked(), step.checked);
    EXPECT_EQ(main_window().OutP[23].value_now(), step.checked ? 1 : 0);
    EXPECT_EQ(p().trace.take(), std::vector<std::string>{step.call});
    const auto card1 = p().cards.backdoor().inspect(1);
    ASSERT_TRUE(card1.has_value());
    // Shifting latch 2 right by 7 and masking with 1 isolates point 7. For example, a latch of
    // 0x80 gives 1 and a latch of 0x00 gives 0.
    EXPECT_EQ((card1->latches[2] >> 7) & 1, step.checked ? 1 : 0);
  }
  // The card that is not selected was left alone.
  EXPECT_EQ(p().cards.backdoor().inspect(0), card0_before);
}

TEST_F(PanelWidgetsTest, AnInputBoxChangesOnlyWithTheInput) {
  auto* box = dynamic_cast<QAbstractButton*>(p().widget(main_window().Inp[5]));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->objectName(), "Inp_5");
  ASSERT_TRUE(box->isVisible());

  for (const bool field : {true, false}) {
    SCOPED_TRACE(field ? "input high" : "input low");
    // What the outside world puts on point 5 of port 0, settled past the debounce time and
    // picked up by one scan of the monitor.
    ASSERT_TRUE(p().cards.backdoor().set_field_point(1, 0, 5, field));
    p().card_clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(p().runtime.dispatch([&] { main_window().scan_inputs(); }));
    const int shown = field ? 1 : 0;
    ASSERT_EQ(main_window().Inp[5].value_now(), shown);
    ASSERT_EQ(box->isChecked(), field);
    // Cleared after the scan, so the empty-trace check at the end covers only the click and the
    // key press.
    p().trace.clear();

    // A click on an input box must leave both the box and the model value where the field put
    // them.
    QTest::mouseClick(box, Qt::LeftButton, {}, on_the_box(*box));
    EXPECT_EQ(box->isChecked(), field);
    EXPECT_EQ(main_window().Inp[5].value_now(), shown);

    // The Space key reaches only the focused widget, so the box is focused first.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->isChecked(), field);
    EXPECT_EQ(main_window().Inp[5].value_now(), shown);

    // take() returns the lines and empties the trace. An empty result means that neither the click
    // nor the key wrote anything.
    EXPECT_EQ(p().trace.take(), std::vector<std::string>{});
  }
}

TEST_F(PanelWidgetsTest, TypingACardsEntryIntoTheSelectorChangesNoCard) {
  auto* selector = dynamic_cast<QComboBox*>(p().widget(main_window().ID));
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->currentText(), "1");
  // The list's current index must agree with the text shown, and the message explains a failure.
  EXPECT_EQ(selector->currentIndex(), 1) << "the list stands on the card shown";
  const std::string address = main_window().LAddress.caption_now();
  // Keys reach only the active window, so the main window is activated before typing.
  ASSERT_TRUE(p().activate_main());
  selector->setFocus();
  p().trace.clear();

  // ' 1' and ' 0' are the list's own texts for the cards; Enter, then the focus moving on.
  for (const char* typed : {" 1", " 0"}) {
    SCOPED_TRACE(typed);
    // With everything selected, the typed text replaces the old text instead of being appended to
    // it.
    selector->lineEdit()->selectAll();
    QTest::keyClicks(selector, typed);
    QTest::keyClick(selector, Qt::Key_Return);
    // Moving the focus away and back runs the selector's focus-out path as well as the Enter path.
    p().widget(main_window().OutP[0])->setFocus();
    selector->setFocus();
    EXPECT_EQ(main_window().ID.text_now(), typed);
  }

  // The card number and the address caption both stay as they were before the typing began.
  EXPECT_EQ(p().global.card_no.load(), 1);
  EXPECT_EQ(main_window().LAddress.caption_now(), address);
  // None of the card change's reads ran (address and port modes are read for nothing else).
  for (const char* routine : {"QL60258_info", "QL60258_config_read"}) {
    EXPECT_EQ(p().trace.count_for(routine), 0u) << routine;
  }
}

TEST_F(PanelWidgetsTest, MenuEntriesShowTheOtherWindows) {
  auto* top = dynamic_cast<QMainWindow*>(p().widget(main_window()));
  ASSERT_NE(top, nullptr);
  QMenuBar* bar = top->menuBar();
  ASSERT_NE(bar, nullptr);

  struct Case {
    const rt::MenuItem* entry;
    const rt::Window* window;
  };
  const Case cases[] = {{&main_window().Interrupt, &p().panel.interrupt()},
                        {&main_window().Timer, &p().panel.timer()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry->name());
    // Start-up created the window, hidden.
    QWidget* shown = p().widget(*c.window);
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isVisible());

    QAction* action = p().front_end.action(*c.entry);
    ASSERT_NE(action, nullptr);
    // The rectangle is in the bar's own coordinates. An empty one means that the entry is not laid
    // out, and a click at its centre would miss it.
    const QRect place = bar->actionGeometry(action);
    ASSERT_FALSE(place.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, place.center());

    EXPECT_TRUE(shown->isVisible());
    // The same widget pointer comes back: the menu shows the window that start-up created instead
    // of building a new one.
    EXPECT_EQ(p().widget(*c.window), shown);
    EXPECT_TRUE(p().widget(main_window())->isVisible());
  }
}

TEST_F(PanelWidgetsTest, MenuEntriesBringACoveredWindowToTheFront) {
  auto* top = dynamic_cast<QMainWindow*>(p().widget(main_window()));
  ASSERT_NE(top, nullptr);
  QMenuBar* bar = top->menuBar();

  const std::pair<const rt::MenuItem*, const rt::Window*> entries[] = {
      {&main_window().Interrupt, &p().panel.interrupt()},
      {&main_window().Timer, &p().panel.timer()}};
  for (const auto& [entry, window] : entries) {
    SCOPED_TRACE(entry->name());
    QWidget* shown = p().widget(*window);
    ASSERT_NE(shown, nullptr);
    const QRect place = bar->actionGeometry(p().front_end.action(*entry));
    // Two rounds: the second one opens a window that is already shown, which must still come to
    // the front.
    for (int choice = 1; choice <= 2; ++choice) {
      SCOPED_TRACE(choice);
      // The operator works in the main window, which comes over the other one.
      ASSERT_TRUE(p().activate_main());
      // Raising the main window puts it over the other window, so the menu click has something to
      // bring forward.
      top->raise();
      QTest::mouseClick(bar, Qt::LeftButton, {}, place.center());
      EXPECT_TRUE(shown->isVisible());
      // Activation is asynchronous, so the test waits for it before reading the active window.
      EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
      EXPECT_EQ(QApplication::activeWindow(), shown);
    }
  }
}

TEST_F(PanelWidgetsTest, AWheelTurnedOverAnUnfocusedSelectorChangesNothing) {
  const rt::Window* windows[] = {&main_window(), &p().panel.interrupt(), &p().panel.timer()};
  ASSERT_TRUE(p().activate_main());
  // The focus is parked on an output box so that none of the selectors has it when the wheel
  // turns.
  p().widget(main_window().OutP[0])->setFocus();
  p().trace.clear();
  int selectors = 0;
  for (const rt::Window* window : windows) {
    for (const rt::Control* control : window->controls()) {
      // Only the two combo-box kinds are checked and counted; every other control is skipped.
      if (control->kind() != rt::ControlKind::ListSelector &&
          control->kind() != rt::ControlKind::ComboBox) {
        continue;
      }
      SCOPED_TRACE(control->object_name());
      auto* combo = dynamic_cast<QComboBox*>(p().widget(*control));
      ASSERT_NE(combo, nullptr);
      ASSERT_FALSE(combo->hasFocus());
      const int index = combo->currentIndex();
      const QString text = combo->currentText();
      // Three turns, up and down, adding up to -3 notches. Any turn that took effect would leave
      // the index or the text changed.
      for (const int notches : {-1, 1, -3}) test::turn_wheel(*combo, notches);
      EXPECT_EQ(combo->currentIndex(), index);
      EXPECT_EQ(combo->currentText(), text);
      ++selectors;
    }
  }
  // The card selector, twelve port selectors and the TC register selector; nothing was written.
  EXPECT_EQ(selectors, 14);
  // lines() reads the trace without emptying it. An empty vector means that no driver call was
  // made at all.
  EXPECT_EQ(p().trace.lines(), std::vector<std::string>{});
}

TEST_F(PanelWidgetsTest, EveryControlHasAReadableName) {
  const rt::Window* windows[] = {&main_window(), &p().panel.interrupt(), &p().panel.timer()};
  int named = 0;
  for (const rt::Window* window : windows) {
    for (const rt::Control* control : window->controls()) {
      // Timers and menu items are skipped. Every other control must have a widget whose object
      // name matches the control's and whose accessible name is not blank.
      if (control->kind() == rt::ControlKind::Timer ||
          control->kind() == rt::ControlKind::MenuItem) {
        continue;
      }
      SCOPED_TRACE(control->object_name());
      QWidget* widget = p().widget(*control);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->objectName().toStdString(), control->object_name());
      // Trimmed first, so an accessible name made only of spaces fails as well.
      EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty());
      ++named;
    }
  }
  // At least the 48 input and 48 output boxes of the main window were among them.
  EXPECT_GE(named, 2 * kPointCount);
}

// Each way the user ends the program closes the driver last and leaves the event loop with 0.
struct UserEnding {
  const char* name;
  // Runs once inside the event loop and must lead, by itself, to the program ending.
  std::function<void(PanelOnScreen&)> user_action;
};

// Turns the row's name into the label used for the instantiated test, through row_name.
std::string row_label(const UserEnding& row) {
  return test::row_name(row.name);
}
// gtest calls this to print the parameter, so a failure shows the row's label instead of raw
// bytes.
void PrintTo(const UserEnding& row, std::ostream* out) {
  *out << row_label(row);
}

// Four ways to end the program: Esc, the Ctrl+Q shortcut on the window, the same shortcut pressed
// inside a focused output box, and the window's close box.
const UserEnding kUserEndings[] = {
    {"Esc", [](PanelOnScreen& p) { QTest::keyClick(p.widget(p.panel.main()), Qt::Key_Escape); }},
    {"Ctrl+Q",
     [](PanelOnScreen& p) {
       QTest::keySequence(p.widget(p.panel.main()), QKeySequence(Qt::ControlModifier | Qt::Key_Q));
     }},
    {"Ctrl+Q in an output box",
     [](PanelOnScreen& p) {
       QWidget* box = p.widget(p.panel.main().OutP[0]);
       box->setFocus();
       // The key goes to the focused output box, so the menu shortcut must still reach the window
       // from inside a child widget.
       QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
     }},
    {"close box", [](PanelOnScreen& p) { p.widget(p.panel.main())->close(); }},
};

class PanelEnding : public ::testing::TestWithParam<UserEnding> {};

TEST_P(PanelEnding, ClosesTheDriverAndEndsWithZero) {
  const UserEnding& c = GetParam();
  {
    // Each row builds its own panel instead of using a fixture, because ending the program is
    // final. The block destroys the panel before the deferred deletes are flushed.
    PanelOnScreen p;
    ASSERT_TRUE(p.panel.start());
    ASSERT_TRUE(p.activate_main());
    QAction* quit = p.front_end.action(p.panel.main().Quit);
    ASSERT_NE(quit, nullptr);
    // Checks that the shortcut under test is really bound to Quit before any row relies on it.
    ASSERT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));

    // The user acts once the event loop runs. Should the action go nowhere, the guard ends the
    // loop with a code the program never uses, so the test fails instead of hanging.
    constexpr int kNotEnded = -100;
    // Owns both timers. When the block ends, the guard is destroyed, and Qt drops the callbacks of
    // any timer still pending, so none can fire during a later test.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] { c.user_action(p); });
    QTimer::singleShot(std::chrono::seconds(30), &guard, [] { QCoreApplication::exit(kNotEnded); });

    // exec returns the code passed to exit: 0 when the program ends the regular way, -100 when
    // only the guard ended the loop.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(p.runtime.ended());
    EXPECT_EQ(p.runtime.exit_code(), 0);
    EXPECT_TRUE(p.front_end.ended());
    const std::vector<std::string> lines = p.trace.lines();
    ASSERT_FALSE(lines.empty());
    // The driver's close is the last call recorded, and it is recorded exactly once.
    EXPECT_EQ(lines.back(), "QL60258_close() = 0");
    EXPECT_EQ(p.trace.count_for("QL60258_close"), 1u);
    EXPECT_FALSE(p.cards.backdoor().initialised());
    EXPECT_FALSE(p.widget(p.panel.main())->isVisible());
  }
  // Runs after the panel's destructor, so the widgets it scheduled for deletion are gone before
  // the next row.
  flush_deferred_deletes();
}

// RowLabel names each instance after its row, so the four ending paths show up as separate,
// readable tests.
INSTANTIATE_TEST_SUITE_P(PanelEnd, PanelEnding, ::testing::ValuesIn(kUserEndings),
                         test::RowLabel{});

}  // namespace
}  // namespace ql

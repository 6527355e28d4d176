// The controls of a created window: which widget draws each, where, under which names, and how
// user actions and program assignments travel between widget and model.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>

#include "tests/qt/panel_window.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::Counts;
using test::FrontEndTest;
using test::on_the_box;
using test::PanelWindow;

TEST_F(FrontEndTest, WidgetsCarryTheControlNamesAndReadableNames) {
  // Widgets are looked up only after the window has been touched inside h().run().
  h().run([&] { main_window().touch(); });
  struct Case {
    const Control* control;
    const char* object_name;
    const char* accessible_name;
  };
  // Each widget's object name is its control's name. The accessible name is the caption where
  // there is one ("OUT 00", "Exit", "Current counter"). Otherwise it falls back to the control's
  // name, as for cboDebounce_2 and t_s1.
  const Case cases[] = {
      {&main_window().out, "OutP_0", "OUT 00"},
      {&main_window().inner, "switch_4", "IN 10"},
      {&main_window().selector, "cboDebounce_2", "cboDebounce_2"},
      {&main_window().lamp, "t_s1", "t_s1"},
      {&main_window().exit, "exit", "Exit"},
      {&main_window().heading, "Label1_4", "Current counter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object_name);
    // widget() maps a model control to its Qt widget. Null means no widget was made for it.
    QWidget* widget = front_end().widget(*c.control);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->objectName(), c.object_name);
    EXPECT_EQ(widget->accessibleName(), c.accessible_name);
  }
  QWidget* top = front_end().widget(main_window());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->objectName(), "frm_Test");
  EXPECT_EQ(top->windowTitle(), "frm_Test caption");

  // A caption the program changes is shown and read out under its new name.
  h().run([&] { main_window().heading.set_caption("Counter stopped"); });
  // widget_of<T> returns the control's widget as T, or null when the widget is of another kind.
  auto* label = widget_of<QLabel>(main_window().heading);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Counter stopped");
  // The accessible name follows the program's caption change as well as the shown text.
  EXPECT_EQ(label->accessibleName(), "Counter stopped");
}

TEST_F(FrontEndTest, PlacesAreFifteenTwipsToAPixelRelativeToTheContainer) {
  h().run([&] { main_window().touch(); });
  auto* frame = widget_of<QGroupBox>(main_window().frame);
  ASSERT_NE(frame, nullptr);
  QWidget* inner = front_end().widget(main_window().inner);
  ASSERT_NE(inner, nullptr);
  // A control inside a frame is a child of the frame's group box.
  EXPECT_EQ(inner->parentWidget(), frame);
  // Its geometry is therefore relative to the group box, not to the window.
  EXPECT_EQ(inner->geometry(), QRect(80, 24, 65, 17));
  EXPECT_EQ(frame->geometry(), QRect(8, 88, 193, 80));

  auto* top = dynamic_cast<QMainWindow*>(front_end().widget(main_window()));
  ASSERT_NE(top, nullptr);
  // The client size belongs to the central widget. The outer window adds the menu bar on top.
  EXPECT_EQ(top->centralWidget()->size(), QSize(320, 240));
  EXPECT_EQ(top->pos(), QPoint(100, 80));
  // Fixed size: the window cannot be resized.
  EXPECT_EQ(top->minimumSize(), top->maximumSize());
  // Both hints are tested together, so neither a minimize nor a maximize button may be offered.
  EXPECT_FALSE(top->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  // A dialog window kept out of the task bar: a plain top-level widget of the client size.
  h().run([&] { second_window().touch(); });
  QWidget* dialog = front_end().widget(second_window());
  ASSERT_NE(dialog, nullptr);
  // The dialog's own size is the client size, with no menu bar added, unlike the main window
  // above.
  EXPECT_EQ(dialog->size(), QSize(320, 240));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_EQ(dialog->windowType(), Qt::Tool);
  // Its controls are placed relative to the dialog's own client area.
  EXPECT_EQ(front_end().widget(second_window().out)->geometry(), QRect(16, 12, 95, 23));
}

TEST_F(FrontEndTest, TheStatusStripLiesBelowTheMainWindowsLayout) {
  // The strip is set before any window is shown. The second text becomes the strip's accessible
  // description.
  front_end().set_status_strip("Simulated cards: 0, 1 (no hardware is driven)",
                               "Which driver the panel runs on");
  h().show(main_window());
  h().show(second_window());
  auto* top = dynamic_cast<QMainWindow*>(front_end().widget(main_window()));
  ASSERT_NE(top, nullptr);
  auto* strip = dynamic_cast<QLabel*>(front_end().status_strip());
  ASSERT_NE(strip, nullptr);
  // The strip belongs to the main window and is shown with it.
  EXPECT_EQ(strip->window(), top);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->text(), "Simulated cards: 0, 1 (no hardware is driven)");
  EXPECT_EQ(strip->accessibleName(), strip->text());
  EXPECT_EQ(strip->accessibleDescription(), "Which driver the panel runs on");

  // The layout keeps its size and its place under the menu bar; the strip runs below it, across
  // the whole width, inside the window.
  QWidget* client = top->centralWidget();
  EXPECT_EQ(client->size(), QSize(320, 240));
  // QRect::bottom() is top + height - 1, so the client area begins on the first row after the menu
  // bar.
  EXPECT_EQ(client->geometry().top(), top->menuBar()->geometry().bottom() + 1);
  const QRect strip_place(strip->mapTo(top, QPoint(0, 0)), strip->size());
  // The strip lies wholly below the client area and ends inside the window's last row.
  EXPECT_GT(strip_place.top(), client->geometry().bottom());
  EXPECT_LE(strip_place.bottom(), top->height() - 1);
  EXPECT_GE(strip_place.height(), strip->fontMetrics().height());
  EXPECT_GE(strip_place.width(), client->width() / 2);
  EXPECT_EQ(top->minimumSize(), top->maximumSize());
  // The fixed height is the menu bar plus the 240-pixel client area plus the status bar. The
  // window grew to hold the strip instead of shrinking the layout.
  EXPECT_EQ(top->size().height(), top->menuBar()->height() + 240 + top->statusBar()->height());
  // With the size fixed, the status bar shows no size grip.
  EXPECT_FALSE(top->statusBar()->isSizeGripEnabled());

  // A later text replaces it; other windows have none.
  front_end().set_status_strip("Driver: /opt/ql/libQL60258.so", "Which driver the panel runs on");
  EXPECT_EQ(strip->text(), "Driver: /opt/ql/libQL60258.so");
  EXPECT_EQ(strip->accessibleName(), "Driver: /opt/ql/libQL60258.so");
  // The strip is found by the object name "status_strip", and the second window has no label of
  // that name.
  EXPECT_TRUE(front_end().widget(second_window())->findChildren<QLabel*>("status_strip").isEmpty());
}

TEST_F(FrontEndTest, WidgetKindsFollowTheControlKinds) {
  h().run([&] { main_window().touch(); });
  PanelWindow& w = main_window();
  EXPECT_NE(widget_of<QCheckBox>(w.out), nullptr);
  auto* toggle = widget_of<QPushButton>(w.toggle);
  ASSERT_NE(toggle, nullptr);
  // A toggle control is drawn as a push button that stays down when checked.
  EXPECT_TRUE(toggle->isCheckable());
  auto* selector = widget_of<QComboBox>(w.selector);
  ASSERT_NE(selector, nullptr);
  EXPECT_FALSE(selector->isEditable());
  EXPECT_EQ(selector->count(), 4);
  // Before any pick or assignment, the selector stands on no entry, index -1.
  EXPECT_EQ(selector->currentIndex(), -1);
  auto* card = widget_of<QComboBox>(w.card);
  ASSERT_NE(card, nullptr);
  // The card selector is editable, so text can be typed into it.
  EXPECT_TRUE(card->isEditable());
  auto* preload = widget_of<QLineEdit>(w.preload);
  ASSERT_NE(preload, nullptr);
  EXPECT_EQ(preload->text(), "12");
  // alignment() is tested for the right-align flag only, so other alignment bits may be set.
  EXPECT_TRUE(preload->alignment() & Qt::AlignRight);
  auto* exit = widget_of<QPushButton>(w.exit);
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(exit->text().isEmpty());
  // The exit button shows an icon and no text, and its name appears only in the tooltip.
  EXPECT_FALSE(exit->icon().isNull());
  EXPECT_EQ(exit->toolTip(), "Exit");
  auto* heading = widget_of<QLabel>(w.heading);
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->font().bold());
  // The heading is bold at 12 points.
  EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 12.0);
  // A control in a bold frame keeps its own font.
  EXPECT_FALSE(front_end().widget(w.inner)->font().bold());
  auto* out = widget_of<QCheckBox>(w.out);
  // The output check box draws its text in the colour (0, 128, 0).
  EXPECT_EQ(out->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

struct ClickedBox {
  const char* name;
  // Member pointers pick, for each parameter row, which box to click and which counter in Counts
  // must rise.
  CheckBox PanelWindow::*box;
  int Counts::*clicks;
};

std::string row_label(const ClickedBox& row) {
  // The row's name becomes the test name suffix through RowLabel.
  return test::row_name(row.name);
}
// PrintTo makes gtest print a row by its label instead of its raw bytes.
void PrintTo(const ClickedBox& row, std::ostream* out) {
  *out << row_label(row);
}

class ClickingABox : public FrontEndTest, public ::testing::WithParamInterface<ClickedBox> {};

TEST_P(ClickingABox, RunsItsHandlerOnceAndAssignmentsShowWithoutEcho) {
  h().show(main_window());
  PanelWindow& w = main_window();
  const ClickedBox& row = GetParam();
  CheckBox* const box = &(w.*row.box);
  auto* button = widget_of<QAbstractButton>(*box);
  ASSERT_NE(button, nullptr);

  // on_the_box gives the point to click on the button, so the click lands on the box itself.
  QTest::mouseClick(button, Qt::LeftButton, {}, on_the_box(*button));
  EXPECT_EQ(w.counts.*row.clicks, 1);
  // One click runs the handler once and sets the value to 1.
  EXPECT_EQ(box->value_now(), 1);
  EXPECT_TRUE(button->isChecked());

  // A program assignment that changes the value also runs the click handler, and the count rises
  // to 2. The check mark follows, and the widget's own change does not run the handler a second
  // time.
  h().run([&] { box->set_value(0); });
  EXPECT_EQ(w.counts.*row.clicks, 2);
  EXPECT_FALSE(button->isChecked());

  // Assigning the value the box has runs nothing.
  h().run([&] { box->set_value(0); });
  // The count stays at 2 because the value did not change.
  EXPECT_EQ(w.counts.*row.clicks, 2);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, ClickingABox,
    ::testing::Values(ClickedBox{"check box", &PanelWindow::out, &Counts::box_clicks},
                      ClickedBox{"push-button box", &PanelWindow::toggle, &Counts::toggle_clicks}),
    test::RowLabel{});

TEST_F(FrontEndTest, AnIndicatorChangesOnlyByTheProgram) {
  h().show(main_window());
  PanelWindow& w = main_window();
  auto* lamp = widget_of<QCheckBox>(w.lamp);
  ASSERT_NE(lamp, nullptr);
  for (int value : {0, 1}) {
    SCOPED_TRACE(value);
    h().run([&] { w.lamp.set_value(value); });
    // Only the program's assignment moves the lamp.
    ASSERT_EQ(lamp->isChecked(), value == 1);

    // A mouse click changes neither the value nor the check mark.
    QTest::mouseClick(lamp, Qt::LeftButton, {}, on_the_box(*lamp));
    EXPECT_EQ(w.lamp.value_now(), value);
    EXPECT_EQ(lamp->isChecked(), value == 1);

    lamp->setFocus();
    // Space, which toggles an ordinary check box, changes nothing here either.
    QTest::keyClick(lamp, Qt::Key_Space);
    EXPECT_EQ(w.lamp.value_now(), value);
    EXPECT_EQ(lamp->isChecked(), value == 1);
  }
  // Its KeyPress handler saw the spaces.
  EXPECT_EQ(w.counts.lamp_keys, (std::vector<int>{' ', ' '}));
}

TEST_F(FrontEndTest, TypedKeysPassTheKeyPressHandlerFirst) {
  h().show(main_window());
  PanelWindow& w = main_window();
  auto* edit = widget_of<QLineEdit>(w.preload);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  // end(false) puts the cursor after "12" without selecting anything, so typing appends.
  edit->end(false);

  // The handler sees all three keys but 'x' is dropped, so only 3 and 4 are added: "12" becomes
  // "1234".
  QTest::keyClicks(edit, "3x4");
  EXPECT_EQ(w.preload.text_now(), "1234");
  EXPECT_EQ(edit->text(), "1234");

  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(w.preload.text_now(), "1234");
  // Return reaches the handler as 13 and leaves the text as it was.
  EXPECT_EQ(w.counts.text_keys, (std::vector<int>{'3', 'x', '4', 13}));

  // The limit of six characters binds the user's typing...
  QTest::keyClicks(edit, "567");
  // Only "56" fits in the six-character limit, and "7" is dropped.
  EXPECT_EQ(w.preload.text_now(), "123456");

  // ...but not the program, whose longer text stays whole and cannot be lengthened by typing.
  h().run([&] { w.preload.set_text("4294967295"); });
  EXPECT_EQ(edit->text(), "4294967295");
  QTest::keyClicks(edit, "9");
  // Typing adds nothing while the text is over the limit.
  EXPECT_EQ(w.preload.text_now(), "4294967295");
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Backspace still removes the last character, leaving nine.
  EXPECT_EQ(w.preload.text_now(), "429496729");
}

TEST_F(FrontEndTest, ListSelectorForwardsSelectionsAndShowsAssignments) {
  h().show(main_window());
  PanelWindow& w = main_window();
  auto* combo = widget_of<QComboBox>(w.selector);
  ASSERT_NE(combo, nullptr);

  // With no entry current, Down picks index 0 and runs the click handler once.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(w.selector.list_index_now(), 0);
  EXPECT_EQ(w.counts.selector_clicks, 1);

  // A program assignment of the index also counts as a click, so the count is 2.
  h().run([&] { w.selector.set_list_index(2); });
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(w.counts.selector_clicks, 2);

  // -1 clears the selection in the widget too.
  h().run([&] { w.selector.set_list_index(-1); });
  EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(FrontEndTest, ComboBoxPickRunsClickButTypingDoesNot) {
  h().show(main_window());
  PanelWindow& w = main_window();
  auto* combo = widget_of<QComboBox>(w.card);
  ASSERT_NE(combo, nullptr);
  h().run([&] {
    w.card.add_item("0");
    w.card.add_item("3");
  });
  ASSERT_EQ(combo->count(), 2);
  // Adding entries leaves the shown text empty.
  EXPECT_EQ(combo->currentText(), "");

  // With no entry shown, Down picks the first.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(w.card.text_now(), "0");
  EXPECT_EQ(w.counts.combo_clicks, 1);

  combo->lineEdit()->setFocus();
  combo->lineEdit()->end(false);
  QTest::keyClicks(combo->lineEdit(), "5");
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  // Typed text only edits the shown text, so "0" becomes "05". Return neither picks nor adds an
  // entry, so the count and the list stay as they were.
  EXPECT_EQ(w.card.text_now(), "05");
  EXPECT_EQ(w.counts.combo_clicks, 1);
  EXPECT_EQ(combo->count(), 2);

  // A program write shows the text but is no pick.
  h().run([&] { w.card.set_text("3"); });
  EXPECT_EQ(combo->currentText(), "3");
  EXPECT_EQ(w.counts.combo_clicks, 1);
}

// Typing the exact text of an entry and ending the edit is no pick, however the edit ends.
struct EditEnding {
  const char* name;
  // Ends the edit in the combo box. elsewhere is another widget to move the focus to.
  std::function<void(QComboBox&, QWidget& elsewhere)> end_edit;
};

std::string row_label(const EditEnding& row) {
  return test::row_name(row.name);
}
void PrintTo(const EditEnding& row, std::ostream* out) {
  *out << row_label(row);
}

// The four ways an edit can end: two Enter keys, a focus change and Tab.
const EditEnding kEditEndings[] = {
    {"Enter", [](QComboBox& combo, QWidget&) { QTest::keyClick(&combo, Qt::Key_Return); }},
    {"keypad Enter", [](QComboBox& combo, QWidget&) { QTest::keyClick(&combo, Qt::Key_Enter); }},
    {"focus moved away", [](QComboBox&, QWidget& elsewhere) { elsewhere.setFocus(); }},
    {"Tab", [](QComboBox& combo, QWidget&) { QTest::keyClick(&combo, Qt::Key_Tab); }},
};

class TypedEntryText : public FrontEndTest, public ::testing::WithParamInterface<EditEnding> {};

TEST_P(TypedEntryText, IsNoPick) {
  // The focus checks below need the main window shown and active first.
  ASSERT_TRUE(show_main_active());
  PanelWindow& w = main_window();
  auto* combo = widget_of<QComboBox>(w.card);
  QWidget* elsewhere = front_end().widget(w.preload);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  // The entries carry a leading blank, while the shown text "5" has none.
  fill_card_selector({" 2", " 5"}, "5");  // cards 2 and 5, the text as start-up writes it

  for (const char* typed : {" 2", " 5"}) {
    SCOPED_TRACE(typed);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    // Selecting all first means the typed text replaces the whole entry text.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, typed);
    ASSERT_EQ(w.card.text_now(), typed);
    GetParam().end_edit(*combo, *elsewhere);
    // Even when the typed text equals an entry exactly, ending the edit runs no click.
    EXPECT_EQ(w.counts.combo_clicks, 0);
    EXPECT_EQ(w.card.text_now(), typed);
    EXPECT_EQ(combo->currentText(), typed);
  }
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, TypedEntryText, ::testing::ValuesIn(kEditEndings),
                         test::RowLabel{});

TEST_F(FrontEndTest, APickFromTheOpenListOfAComboBoxRunsClick) {
  ASSERT_TRUE(show_main_active());
  PanelWindow& w = main_window();
  auto* combo = widget_of<QComboBox>(w.card);
  ASSERT_NE(combo, nullptr);
  fill_card_selector({" 2", " 5"}, "5");
  combo->setFocus();

  // The list opens on the card shown; a click on another entry picks it.
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // The list opens on row 1, the row the shown text names.
  EXPECT_EQ(list->currentIndex().row(), 1);
  const QRect first = list->visualRect(list->model()->index(0, 0));
  // A click at the centre of row 0 picks " 2".
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(w.card.text_now(), " 2");
  EXPECT_EQ(w.counts.combo_clicks, 1);

  // Enter in the open list picks the entry it stands on, also the one already shown.
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // Return on the current row counts as a pick even though " 2" is already shown, so the count is
  // 2.
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(w.card.text_now(), " 2");
  EXPECT_EQ(w.counts.combo_clicks, 2);
}

// The wheel changes a selector only while it has the focus, and does not give it the focus.
struct WheelTarget {
  const char* name;
  // Returns which control of the window the row turns the wheel over.
  std::function<Control&(PanelWindow&)> control;
  int Counts::*clicks;
};

std::string row_label(const WheelTarget& row) {
  return test::row_name(row.name);
}
void PrintTo(const WheelTarget& row, std::ostream* out) {
  *out << row_label(row);
}

class WheelOverASelector : public FrontEndTest,
                           public ::testing::WithParamInterface<WheelTarget> {};

TEST_P(WheelOverASelector, ChangesItOnlyWithTheFocus) {
  const WheelTarget& row = GetParam();
  ASSERT_TRUE(show_main_active());
  PanelWindow& w = main_window();
  fill_card_selector({" 2", " 5"}, "2");
  // Index 1 leaves room below for one step of the wheel.
  h().run([&] { w.selector.set_list_index(1); });
  const int clicks_before = w.counts.*row.clicks;
  auto* combo = widget_of<QComboBox>(row.control(w));
  ASSERT_NE(combo, nullptr);
  // Qt::StrongFocus takes focus from Tab and clicks but not from the wheel.
  EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
  const int index_before = combo->currentIndex();
  const std::string card_before = w.card.text_now();
  const int selector_before = w.selector.list_index_now();

  // With the focus elsewhere, the turns below must change nothing.
  front_end().widget(w.preload)->setFocus();
  // A turn of -1 is one step downward, which moves to the next entry once the combo box has the
  // focus.
  test::turn_wheel(*combo, -1);
  // Over the edit field of a combo box the wheel reaches the combo box as well.
  if (QLineEdit* edit = combo->lineEdit()) test::turn_wheel(*edit, -1);
  EXPECT_EQ(w.counts.*row.clicks, clicks_before);
  EXPECT_EQ(combo->currentIndex(), index_before);
  EXPECT_EQ(w.card.text_now(), card_before);
  EXPECT_EQ(w.selector.list_index_now(), selector_before);

  combo->setFocus();
  ASSERT_TRUE(combo->hasFocus());
  test::turn_wheel(*combo, -1);
  // With the focus, one turn runs the click handler once and moves one entry on.
  EXPECT_EQ(w.counts.*row.clicks, clicks_before + 1);
  EXPECT_EQ(combo->currentIndex(), index_before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, WheelOverASelector,
    ::testing::Values(WheelTarget{"list selector",
                                  [](PanelWindow& w) -> Control& { return w.selector; },
                                  &Counts::selector_clicks},
                      WheelTarget{"combo box", [](PanelWindow& w) -> Control& { return w.card; },
                                  &Counts::combo_clicks}),
    test::RowLabel{});

TEST_F(FrontEndTest, TheListOfAComboBoxFollowsItsText) {
  ASSERT_TRUE(show_main_active());
  PanelWindow& w = main_window();
  auto* combo = widget_of<QComboBox>(w.card);
  ASSERT_NE(combo, nullptr);
  fill_card_selector({" 2", " 5", " 7"}, "5");
  // The text names the entry ' 5': the list stands on it, the text stays as written.
  EXPECT_EQ(combo->currentIndex(), 1);
  // The list stands on row 1 while the shown text stays "5", without the entry's leading blank.
  EXPECT_EQ(combo->currentText(), "5");

  // Down moves on from the card shown.
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  // Down moves on from row 1 to " 7" and counts a click.
  EXPECT_EQ(w.card.text_now(), " 7");
  EXPECT_EQ(w.counts.combo_clicks, 1);

  // Typed text moves the list along without picking; a text that names no entry leaves none
  // current, and the cursor stays where the user types.
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo, " 2");
  // The typed " 2" makes row 0 current without running the click handler.
  EXPECT_EQ(combo->currentIndex(), 0);
  QTest::keyClick(combo, Qt::Key_Home);
  QTest::keyClicks(combo, "1");
  EXPECT_EQ(w.card.text_now(), "1 2");
  // "1 2" matches no entry, so no row is current.
  EXPECT_EQ(combo->currentIndex(), -1);
  // The cursor stays right after the typed "1" even though the list moved.
  EXPECT_EQ(combo->lineEdit()->cursorPosition(), 1);
  EXPECT_EQ(w.counts.combo_clicks, 1);

  // A text the program writes moves it too; Up then picks the entry before it.
  h().run([&] { w.card.set_text("7"); });
  // The program's "7" makes row 2 current without a click.
  EXPECT_EQ(combo->currentIndex(), 2);
  QTest::keyClick(combo, Qt::Key_Up);
  // Up then picks row 1, " 5", and counts a click.
  EXPECT_EQ(w.card.text_now(), " 5");
  EXPECT_EQ(w.counts.combo_clicks, 2);
}

TEST_F(FrontEndTest, KeyboardAndMenuReachButtonsAndMenuEntries) {
  h().show(main_window());
  PanelWindow& w = main_window();
  QWidget* top = front_end().widget(w);
  ASSERT_NE(top, nullptr);
  // The shortcuts below reach the window only while it is active.
  QApplication::setActiveWindow(top);
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));

  struct Case {
    const char* name;
    QWidget* target;
    QKeyCombination key;
    int Counts::*clicks;
  };
  const Case cases[] = {
      {"Esc", top, QKeyCombination(Qt::Key_Escape), &Counts::exit_clicks},
      {"Esc in a text box", front_end().widget(w.preload), QKeyCombination(Qt::Key_Escape),
       &Counts::exit_clicks},
      {"Ctrl+Q", top, QKeyCombination(Qt::ControlModifier, Qt::Key_Q), &Counts::quit_clicks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = w.counts.*c.clicks;
    c.target->setFocus();
    // The key combination is split into key and modifiers, the form QTest::keyClick takes.
    QTest::keyClick(c.target, c.key.key(), c.key.keyboardModifiers());
    EXPECT_EQ(w.counts.*c.clicks, before + 1);
  }

  auto* exit = widget_of<QPushButton>(w.exit);
  ASSERT_NE(exit, nullptr);
  const int exits = w.counts.exit_clicks;
  // A plain mouse click on the exit button runs the same exit handler as Esc.
  QTest::mouseClick(exit, Qt::LeftButton);
  EXPECT_EQ(w.counts.exit_clicks, exits + 1);

  // The bar: "&File" opens a menu holding "&Quit"; "Interrupt" is a command on the bar itself.
  auto* main_window_widget = dynamic_cast<QMainWindow*>(top);
  ASSERT_NE(main_window_widget, nullptr);
  const QList<QAction*> bar = main_window_widget->menuBar()->actions();
  // The bar holds exactly two entries.
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), "&File");
  ASSERT_NE(bar[0]->menu(), nullptr);
  // Quit is the first action of the File menu, and it is the same QAction the front end keeps for
  // w.quit.
  EXPECT_EQ(bar[0]->menu()->actions().value(0), front_end().action(w.quit));
  EXPECT_EQ(front_end().action(w.quit)->shortcut(), QKeySequence("Ctrl+Q"));
  // The second bar entry is itself the action for bar_entry, with no menu under it.
  EXPECT_EQ(bar[1], front_end().action(w.bar_entry));
  // Triggering it runs the bar handler once.
  bar[1]->trigger();
  EXPECT_EQ(w.counts.bar_clicks, 1);
}

}  // namespace
}  // namespace ql::rt

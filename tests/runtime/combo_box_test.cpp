// The editable combo box: picking an entry copies its text and runs Click; typing or assigning
// the text runs nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Load adds entries "0", "3" and "12", so they exist once SetUp touches the window. Click logs the
// text as it stands when Click runs.
class CardWindow : public ProbeWindow {
 public:
  CardWindow(Runtime& runtime, EventLog& log) : ProbeWindow(runtime, log, window_named("Card")) {
    on_load = [this] {
      for (const char* card : {"0", "3", "12"}) cards.add_item(card);
    };
    cards.on_click = [this] { note("cards.Click text=" + cards.text()); };
  }

  ComboBox cards{*this, named("cards")};
};

class ComboBoxTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    window.touch();
    log.clear();
  }
  CardWindow window{runtime, log};
};

class PickedEntry : public ComboBoxTest, public ::testing::WithParamInterface<int> {};

// The text already equals the picked entry when Click runs, which shows the copy happens first.
TEST_P(PickedEntry, CopiesItsTextBeforeClickRuns) {
  const int index = GetParam();
  log.clear();
  window.cards.user_pick(index);
  const std::string& entry = window.cards.items()[static_cast<std::size_t>(index)];
  EXPECT_EQ(window.cards.text(), entry);
  EXPECT_THAT(log, ElementsAre("cards.Click text=" + entry));
}

INSTANTIATE_TEST_SUITE_P(ComboBox, PickedEntry, ::testing::Values(1, 2, 0),
                         [](const auto& row) { return "Entry" + std::to_string(row.param); });

// Unlike the check box and list selector, picking the entry the text already shows runs Click each
// time.
TEST_F(ComboBoxTest, PickingTheEntryTheTextAlreadyShowsStillRunsClick) {
  window.cards.set_text("12");
  window.cards.user_pick(2);
  window.cards.user_pick(2);

  EXPECT_THAT(log, ElementsAre("cards.Click text=12", "cards.Click text=12"));
}

TEST_F(ComboBoxTest, AssigningOrTypingTheTextRunsNoClick) {
  window.cards.set_text("3");
  EXPECT_EQ(window.cards.text(), "3");
  window.cards.user_edit("47");
  EXPECT_EQ(window.cards.text(), "47");

  EXPECT_THAT(log, IsEmpty());
}

// With three entries, indexes -1, 3 and 8 leave the text and log untouched.
TEST_F(ComboBoxTest, PickingOutsideTheListChangesNothing) {
  window.cards.set_text("typed");
  const int count = static_cast<int>(window.cards.items().size());
  for (int index : {-1, count, count + 5}) {
    SCOPED_TRACE(index);
    window.cards.user_pick(index);
    EXPECT_EQ(window.cards.text(), "typed");
  }
  EXPECT_THAT(log, IsEmpty());
}

// set_text("3") counts 1, the same-text edit counts 0, user_pick(0) changes the text to "0" and
// counts 1, and add_item counts 0, giving start + 2. Closing resets the text to empty, giving
// start + 3.
TEST_F(ComboBoxTest, CountsEveryChangeOfItsTextAndNothingElse) {
  ComboBox& cards = window.cards;
  const std::uint64_t start = cards.text_changes();
  cards.set_text("3");
  cards.user_edit("3");  // the same text: no change
  cards.user_pick(0);
  cards.add_item("15");  // an entry is not the text
  EXPECT_EQ(cards.text_changes(), start + 2);

  window.user_close();  // the window is destroyed: the text goes back to empty
  EXPECT_EQ(cards.text_changes(), start + 3);
  EXPECT_EQ(cards.text_now(), "");
}

// add_item appends after the three from Load.
TEST_F(ComboBoxTest, EntriesAreKeptInTheOrderTheyWereAdded) {
  window.cards.add_item("40");
  EXPECT_THAT(window.cards.items(), ElementsAre("0", "3", "12", "40"));
}

}  // namespace
}  // namespace ql::rt

// The AUTO walk of the main window: the single high output stepping through the 48 points every
// 450 ms, driven only through the mode selectors and the output boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"
#include "tests/support/trace_matchers.h"

namespace ql {
namespace {

using test::CallTo;
using test::lines_matching;
using test::PanelHarness;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kTickMs = 450;
constexpr CardNo kCard = 1;  // the highest of the harness's default cards {0, 1}: selected

std::string config_write(CardNo card, int word, int status = 0) {
  return "QL60258_config_set(" + std::to_string(card) + ", " + std::to_string(word) +
         ") = " + std::to_string(status);
}

std::string point_write(CardNo card, int point, int value, int status = 0) {
  return "QL60258_point_set(" + std::to_string(card) + ", " + std::to_string(point / 8) + ", " +
         std::to_string(point % 8) + ", " + std::to_string(value) + ") = " + std::to_string(status);
}

std::string point_label(int point) {
  return std::to_string(point / 8) + std::to_string(point % 8);
}

// The calls the walk makes, in order: configuration and point writes (the monitor's reads and the
// other windows' refreshes left out).
std::vector<std::string> walk_calls(PanelHarness& h) {
  return lines_matching(h.take_calls(),
                        AnyOf(CallTo("QL60258_config_set"), CallTo("QL60258_point_set")));
}

std::vector<std::string> config_writes(CardNo card, const std::vector<int>& words) {
  std::vector<std::string> lines;
  for (int word : words) lines.push_back(config_write(card, word));
  return lines;
}

// The points whose boxes are ticked, ascending.
std::vector<int> ticked_boxes(PanelHarness& h) {
  std::vector<int> ticked;
  for (int n = 0; n < 48; ++n) {
    if (h.main().OutP[static_cast<std::size_t>(n)].value() != 0) ticked.push_back(n);
  }
  return ticked;
}

// The card's output latches with only `point` high.
std::array<std::uint8_t, 6> latches_with(int point) {
  std::array<std::uint8_t, 6> latches{};
  latches[static_cast<std::size_t>(point / 8)] = static_cast<std::uint8_t>(1U << (point % 8));
  return latches;
}

// A started panel on cards {0, 1} with the ports of card 1 set to `word`, the trace emptied.
void start_with_word(PanelHarness& h, std::int16_t word) {
  ASSERT_TRUE(h.start());
  h.main().port(word);
  h.take_calls();
  h.take_messages();
}

// ---- The first tick and the port modes

struct FirstTick {
  std::int16_t word_before;
  std::vector<int> words_written;
};

std::string row_label(const FirstTick& row) {
  return "Word" + std::to_string(row.word_before);
}
void PrintTo(const FirstTick& row, std::ostream* out) {
  *out << row_label(row);
}

const FirstTick kFirstTicks[] = {
    {0, {1, 3, 7, 15, 31, 63}},
    {33, {35, 39, 47, 63}},  // ports 0 and 5 already in output mode
    {1, {3, 7, 15, 31, 63}},
    {62, {63}},
    {63, {}},
};

class AutoWalkFromWord : public ::testing::TestWithParam<FirstTick> {};

TEST_P(AutoWalkFromWord, PutsEveryPortInOutputModeThenDrivesPointZero) {
  const FirstTick& c = GetParam();
  PanelHarness h;
  start_with_word(h, c.word_before);

  h.main().chkAuto.user_click();
  EXPECT_EQ(h.main().chkAuto.value(), 1);
  h.advance(kTickMs - 1);
  EXPECT_THAT(walk_calls(h), IsEmpty()) << "no tick before 450 ms";

  h.advance(1);

  std::vector<std::string> expected = config_writes(kCard, c.words_written);
  expected.push_back(point_write(kCard, 0, 1));
  EXPECT_THAT(walk_calls(h), ElementsAreArray(expected));
  for (int n = 0; n < 48; ++n) {
    const auto i = static_cast<std::size_t>(n);
    EXPECT_EQ(h.main().OutP[i].caption(), "OUT " + point_label(n));
    EXPECT_FALSE(h.main().Inp[i].visible()) << n;
  }
  for (int p = 0; p < 6; ++p)
    EXPECT_EQ(h.main().switch_[static_cast<std::size_t>(p)].list_index(), 1);
  EXPECT_THAT(ticked_boxes(h), ElementsAre(0));
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->config, 63);
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AutoWalkFirstTick, AutoWalkFromWord, ::testing::ValuesIn(kFirstTicks),
                         test::RowLabel{});

TEST(AutoWalkFirstTick, RelabelsEachPortRightAfterItsConfigurationWrite) {
  // A refused write holds the switch handler in its message box before it relabels: at the box
  // of the write for port i, ports 0 to i-1 already read "OUT" and ports i to 5 still "Reg".
  PanelHarness h;
  start_with_word(h, 0);
  h.backdoor().fail("QL60258_config_set", 7, sim::FaultRepeat::Always);
  std::vector<std::string> labels_at_box;
  h.messages.while_open = [&](std::string_view) {
    std::string labels;
    for (std::size_t p = 0; p < 6; ++p) labels += h.main().OutP[8 * p].caption().substr(0, 3);
    labels_at_box.push_back(labels);
  };

  h.main().chkAuto.user_click();
  h.advance(kTickMs);

  EXPECT_THAT(labels_at_box,
              ElementsAre("RegRegRegRegRegReg", "OUTRegRegRegRegReg", "OUTOUTRegRegRegReg",
                          "OUTOUTOUTRegRegReg", "OUTOUTOUTOUTRegReg", "OUTOUTOUTOUTOUTReg"));
  EXPECT_EQ(h.main().OutP[40].caption(), "OUT 50");
}

// ---- Stepping

TEST(AutoWalkSteps, EachTickClearsThePreviousPointAndDrivesTheNextWrappingAfterPoint47) {
  PanelHarness h;
  start_with_word(h, 0);
  h.main().chkAuto.user_click();
  h.advance(kTickMs);
  walk_calls(h);

  // Ticks 2 to 50: tick k drives point (k - 1) mod 48; the tick after "OUT 57" clears port 5,
  // bit 7 and drives port 0, bit 0 again.
  for (int k = 2; k <= 50; ++k) {
    SCOPED_TRACE("tick " + std::to_string(k));
    const int previous = (k - 2) % 48;
    const int point = (k - 1) % 48;

    h.advance(kTickMs);

    EXPECT_THAT(walk_calls(h),
                ElementsAre(point_write(kCard, previous, 0), point_write(kCard, point, 1)));
    EXPECT_THAT(ticked_boxes(h), ElementsAre(point));
    const auto card = h.sim.backdoor().inspect(kCard);
    EXPECT_EQ(card->latches, latches_with(point));
    EXPECT_EQ(card->config, 63);
  }
}

TEST(AutoWalkSteps, NoTickInBetween) {
  PanelHarness h;
  start_with_word(h, 0);
  h.main().chkAuto.user_click();
  h.advance(kTickMs);
  walk_calls(h);

  h.advance(kTickMs - 1);
  EXPECT_THAT(walk_calls(h), IsEmpty());
  h.advance(1);
  EXPECT_THAT(walk_calls(h), ElementsAre(point_write(kCard, 0, 0), point_write(kCard, 1, 1)));
}

// ---- What the user changes between ticks

struct UserTicks {
  const char* name;
  int ticks_before;                   // ticks of the walk before the user acts
  std::vector<int> user_clicks;       // boxes the user toggles, in this order
  std::vector<std::string> expected;  // the next tick's writes
};

std::string row_label(const UserTicks& row) {
  return test::row_name(row.name);
}
void PrintTo(const UserTicks& row, std::ostream* out) {
  *out << row_label(row);
}

const UserTicks kUserTickss[] = {
    {"two boxes after the first tick",
     1,
     {27, 5},  // "OUT 33", then "OUT 05"
     {point_write(kCard, 0, 0), point_write(kCard, 5, 0), point_write(kCard, 27, 0),
      point_write(kCard, 1, 1)}},
    {"a box before the first tick",
     0,
     {10},
     {config_write(kCard, 63), point_write(kCard, 10, 0), point_write(kCard, 0, 1)}},
    {"the walk's own box cleared, another ticked",
     1,
     {0, 47},
     {point_write(kCard, 47, 0), point_write(kCard, 1, 1)}},
    {"the box the next tick drives",
     1,
     {1},
     {point_write(kCard, 0, 0), point_write(kCard, 1, 0), point_write(kCard, 1, 1)}},
};

class BoxesTickedByTheUser : public ::testing::TestWithParam<UserTicks> {};

TEST_P(BoxesTickedByTheUser, AreClearedByTheNextTickInIndexOrder) {
  const UserTicks& c = GetParam();
  PanelHarness h;
  // Before the first tick the ports are put in output mode: start from all but port 5 there.
  start_with_word(h, c.ticks_before == 0 ? 31 : 0);
  h.main().chkAuto.user_click();
  h.advance(kTickMs * c.ticks_before);
  walk_calls(h);
  for (int point : c.user_clicks) h.main().OutP[static_cast<std::size_t>(point)].user_click();
  ASSERT_EQ(walk_calls(h).size(), c.user_clicks.size());  // each click wrote its point

  h.advance(kTickMs);

  EXPECT_THAT(walk_calls(h), ElementsAreArray(c.expected));
  EXPECT_EQ(ticked_boxes(h).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AutoWalkUserChanges, BoxesTickedByTheUser,
                         ::testing::ValuesIn(kUserTickss), test::RowLabel{});

// "0And5" for {0, 5}.
std::string numbers_label(const std::vector<int>& numbers) {
  std::string label;
  for (const int number : numbers) label += (label.empty() ? "" : "And") + std::to_string(number);
  return label;
}

struct SelectorsSetBack {
  std::vector<int> selectors_set_back;
  std::vector<int> words_written_by_user;
  std::vector<int> words_written_by_tick;
};

std::string row_label(const SelectorsSetBack& row) {
  return "Selectors" + numbers_label(row.selectors_set_back);
}
void PrintTo(const SelectorsSetBack& row, std::ostream* out) {
  *out << row_label(row);
}

const SelectorsSetBack kSelectorsSetBacks[] = {
    {{2}, {59}, {63}},
    {{0, 5}, {62, 30}, {31, 63}},
    {{5, 3}, {31, 23}, {31, 63}},
};

class SelectorsSetBackToInput : public ::testing::TestWithParam<SelectorsSetBack> {};

TEST_P(SelectorsSetBackToInput, AreForcedBackWithAConfigurationWrite) {
  const SelectorsSetBack& c = GetParam();
  PanelHarness h;
  start_with_word(h, 0);
  h.main().chkAuto.user_click();
  h.advance(kTickMs);
  walk_calls(h);

  for (int selector : c.selectors_set_back) {
    h.main().switch_[static_cast<std::size_t>(selector)].user_select(0);
    EXPECT_EQ(h.main().OutP[static_cast<std::size_t>(8 * selector)].caption(),
              "Reg " + point_label(8 * selector));
  }
  EXPECT_THAT(walk_calls(h), ElementsAreArray(config_writes(kCard, c.words_written_by_user)));

  h.advance(kTickMs);

  std::vector<std::string> expected = config_writes(kCard, c.words_written_by_tick);
  expected.push_back(point_write(kCard, 0, 0));
  expected.push_back(point_write(kCard, 1, 1));
  EXPECT_THAT(walk_calls(h), ElementsAreArray(expected));
  for (int selector : c.selectors_set_back) {
    EXPECT_EQ(h.main().OutP[static_cast<std::size_t>(8 * selector)].caption(),
              "OUT " + point_label(8 * selector));
  }
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->config, 63);
}

INSTANTIATE_TEST_SUITE_P(AutoWalkUserChanges, SelectorsSetBackToInput,
                         ::testing::ValuesIn(kSelectorsSetBacks), test::RowLabel{});

// ---- Releasing and pressing again

TEST(AutoWalkButton, ReleasingLeavesThePointHighAndPressingAgainStartsOver) {
  PanelHarness h;
  start_with_word(h, 0);
  h.main().chkAuto.user_click();
  h.advance(3 * kTickMs);  // points 0, 1, 2
  walk_calls(h);

  h.main().chkAuto.user_click();
  EXPECT_EQ(h.main().chkAuto.value(), 0);
  EXPECT_FALSE(h.main().tmrAuto.enabled());
  EXPECT_EQ(h.main().auto_step, 0);
  h.advance(10 * kTickMs);

  EXPECT_THAT(walk_calls(h), IsEmpty());
  EXPECT_THAT(ticked_boxes(h), ElementsAre(2));
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->latches, latches_with(2));
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->config, 63);

  // Pressed again a little off the old rhythm: the first tick comes a full 450 ms later and
  // starts at "OUT 00", not where the walk stopped.
  h.advance(123);
  h.main().chkAuto.user_click();
  h.advance(kTickMs - 1);
  EXPECT_THAT(walk_calls(h), IsEmpty());
  h.advance(1);
  EXPECT_THAT(walk_calls(h), ElementsAre(point_write(kCard, 2, 0), point_write(kCard, 0, 1)));
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->latches, latches_with(0));
}

// ---- The card the walk drives

struct CardChange {
  const char* how;
  std::function<void(PanelHarness&)> change_card;
  std::vector<int> words_written_by_tick;  // to card 2
};

std::string row_label(const CardChange& row) {
  return test::row_name(row.how);
}
void PrintTo(const CardChange& row, std::ostream* out) {
  *out << row_label(row);
}

const CardChange kCardChanges[] = {
    // A typed number changes no selector: the ports of card 2 are not written.
    {"typed", [](PanelHarness& h) { h.main().ID.user_edit("2"); }, {}},
    // A picked card brings its own modes (all input) into the selectors, which the tick forces
    // back to output mode on that card.
    {"picked", [](PanelHarness& h) { h.main().ID.user_pick(0); }, {1, 3, 7, 15, 31, 63}},
};

class AutoWalkCardChange : public ::testing::TestWithParam<CardChange> {};

TEST_P(AutoWalkCardChange, FollowsTheCardInTheSelector) {
  const CardChange& c = GetParam();
  PanelHarness h({2, 5});
  ASSERT_TRUE(h.start());
  h.main().chkAuto.user_click();
  h.advance(kTickMs);
  ASSERT_EQ(walk_calls(h).back(), point_write(5, 0, 1));

  c.change_card(h);
  walk_calls(h);
  h.advance(kTickMs);

  // The box of point 0 is cleared by a write to card 2: point 0 stays high on card 5.
  std::vector<std::string> expected = config_writes(2, c.words_written_by_tick);
  expected.push_back(point_write(2, 0, 0));
  expected.push_back(point_write(2, 1, 1));
  EXPECT_THAT(walk_calls(h), ElementsAreArray(expected));
  EXPECT_EQ(h.sim.backdoor().inspect(5)->latches, latches_with(0));
  EXPECT_EQ(h.sim.backdoor().inspect(2)->latches, latches_with(1));
}

INSTANTIATE_TEST_SUITE_P(AutoWalkCard, AutoWalkCardChange, ::testing::ValuesIn(kCardChanges),
                         test::RowLabel{});

// ---- Refused writes

TEST(AutoWalkFailures, ACardRefusingEveryConfigurationShowsOneBoxAtATimeAndTheWalkGoesOn) {
  PanelHarness h;
  start_with_word(h, 0);
  h.backdoor().fail("QL60258_config_set", 9, sim::FaultRepeat::Always);
  int open_boxes = 0;
  int most_open_at_once = 0;
  std::vector<std::string> calls_while_open;
  h.messages.while_open = [&](std::string_view) {
    ++open_boxes;
    most_open_at_once = std::max(most_open_at_once, open_boxes);
    const std::size_t lines_before = h.trace.lines().size();
    // The user takes a few seconds to press OK: every timer falls due many times meanwhile.
    h.advance(3000);
    const auto& lines = h.trace.lines();
    calls_while_open.insert(calls_while_open.end(),
                            lines.begin() + static_cast<std::ptrdiff_t>(lines_before), lines.end());
    --open_boxes;
  };

  h.main().chkAuto.user_click();
  h.advance(kTickMs);

  EXPECT_EQ(h.take_messages(), std::vector<std::string>(6, "QL60258 Error   (Code# 9)"));
  EXPECT_EQ(most_open_at_once, 1);
  EXPECT_THAT(calls_while_open, IsEmpty()) << "no tick of any timer ran while a box was open";
  std::vector<std::string> expected;
  for (int word : {1, 3, 7, 15, 31, 63}) expected.push_back(config_write(kCard, word, 9));
  expected.push_back(point_write(kCard, 0, 1));
  // The walk fell due while the boxes were open: it gets that tick once, as soon as the tick
  // that opened them has ended, however many intervals the boxes stayed open.
  expected.push_back(point_write(kCard, 0, 0));
  expected.push_back(point_write(kCard, 1, 1));
  EXPECT_THAT(walk_calls(h), ElementsAreArray(expected));
  EXPECT_EQ(h.sim.backdoor().inspect(kCard)->config, 0);

  // The selectors show output mode although the card refused it: the following ticks make no
  // configuration write, show no box and walk on.
  for (int point = 2; point <= 4; ++point) {
    h.advance(kTickMs);
    EXPECT_THAT(walk_calls(h),
                ElementsAre(point_write(kCard, point - 1, 0), point_write(kCard, point, 1)));
  }
  EXPECT_THAT(h.take_messages(), IsEmpty());

  // A selector the user sets back shows the refused write in a box. The walk's tick owed from
  // that box runs once it is closed: it forces the port out again (one more box, on its own) and
  // walks on, and its own owed tick walks once more. Then the ticks come at their interval.
  h.main().switch_[4].user_select(0);
  EXPECT_EQ(h.take_messages().size(), 2u);
  EXPECT_EQ(most_open_at_once, 1);
  EXPECT_THAT(walk_calls(h), ElementsAre(config_write(kCard, 47, 9), config_write(kCard, 63, 9),
                                         point_write(kCard, 4, 0), point_write(kCard, 5, 1),
                                         point_write(kCard, 5, 0), point_write(kCard, 6, 1)));
  h.advance(kTickMs);
  EXPECT_THAT(h.take_messages(), IsEmpty());
  EXPECT_THAT(walk_calls(h), ElementsAre(point_write(kCard, 6, 0), point_write(kCard, 7, 1)));
  EXPECT_THAT(calls_while_open, IsEmpty());
}

TEST(AutoWalkFailures, ARefusedPointWriteShowsOnTheMainWindowAndTheWalkGoesOn) {
  PanelHarness h;
  start_with_word(h, 63);
  h.main().chkAuto.user_click();
  h.advance(kTickMs);
  walk_calls(h);
  h.backdoor().fail("QL60258_point_set", 8, sim::FaultRepeat::Once);

  h.advance(kTickMs);

  // The first write of the tick (point 0 to 0) is refused; the tick goes on to point 1.
  EXPECT_THAT(walk_calls(h), ElementsAre(point_write(kCard, 0, 0, 8), point_write(kCard, 1, 1)));
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code# 8)");
  EXPECT_EQ(h.global.last_status.load(), 0);  // the later write stored its own status
  EXPECT_THAT(h.take_messages(), IsEmpty());
  EXPECT_THAT(ticked_boxes(h), ElementsAre(1));
  // Point 0 stays high on the card: its clearing write was refused.
  const auto latches = h.sim.backdoor().inspect(kCard)->latches;
  EXPECT_EQ(latches[0], 0b11);

  h.advance(kTickMs);
  EXPECT_THAT(walk_calls(h), ElementsAre(point_write(kCard, 1, 0), point_write(kCard, 2, 1)));
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code# 8)");  // shown for 5 s
}

}  // namespace
}  // namespace ql

// The Timer window through the model: the time constant with its range and interrupt-rate checks,
// start, stop and clear, the 100 ms counter monitor, the TC register frame, creation and
// lifecycle, and the timer/counter running on the simulated card.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/status_codes.h"
#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"

namespace ql {
namespace {

using test::PanelHarness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace tw = timer_window;

// Tests drive the Timer window through a panel harness on a simulated card and check four things
// after each user action: the exact trace of driver calls, the message boxes raised, the box texts
// left behind and the global last_status. Small helpers build the expected trace lines for card 1.
// tick sets the Interrupt window's two boxes, and settle drops the recorded traffic so that each
// check sees only its own action. Parameterised suites cover the time-constant write with its
// checks, Enter in the box, Start, Stop and Clear, the 100 ms monitor and its period rounding, and
// TC register reads and writes. Further suites cover creation and lifecycle, and the counter
// counting on the card.
constexpr CardNo kCard = 1;  // start-up selects the highest card found: 1 of {0, 1}

using test::call;

// Builds the trace line expected for a timer_set on card 1. status is the status that line should
// carry, 0 unless a failure was injected.
std::string timer_set(std::int64_t value, int status = 0) {
  return call("QL60258_timer_set", "1, " + std::to_string(value), status);
}

// The value after the & is what the read leaves in its out cell: 0 when the read fails, as the
// failure tests below expect.
std::string tc_read(int reg, std::int64_t value, int status = 0) {
  return call("QL60258_TC_read", "1, " + std::to_string(reg) + ", &" + std::to_string(value),
              status);
}

std::string tc_set(int reg, std::int64_t value, int status = 0) {
  return call("QL60258_TC_set", "1, " + std::to_string(reg) + ", " + std::to_string(value), status);
}

// A non-negative status gets a space in the sign's place and a negative one does not. So 6 gives
// "QL60258 Error   (Code# 6)" and -2 gives "(Code#-2)".
std::string error_text_of(int status) {
  return std::string("QL60258 Error   (Code#") + (status < 0 ? "" : " ") + std::to_string(status) +
         ")";
}

// The Interrupt window's two boxes the time-constant checks look at.
enum class Boxes { None, MaskOnly, EnableOnly, Both };

// The text feeds test::row_name to build parameter row names. The "" after the switch is reached
// only for a value outside the enum.
const char* boxes_name(Boxes boxes) {
  switch (boxes) {
    case Boxes::None:
      return "none ticked";
    case Boxes::MaskOnly:
      return "tc1 only";
    case Boxes::EnableOnly:
      return "enable_irq only";
    case Boxes::Both:
      return "tc1 and enable_irq";
  }
  return "";
}

// Row names: a number or a text spelt out, and the boxes ticked ("Minus1_Tc1AndEnableIrq").
std::string number(std::int64_t value) {
  // test::spelled turns a number's digits and sign into a name-safe word such as "Minus1", so rows
  // can be told apart in the output.
  return test::spelled(std::to_string(value));
}
std::string text_with(std::string_view text, Boxes boxes) {
  return test::spelled(text) + "_" + test::row_name(boxes_name(boxes));
}
std::string number_with(std::int64_t value, Boxes boxes) {
  return number(value) + "_" + test::row_name(boxes_name(boxes));
}
std::string register_name(int reg) {
  switch (reg) {
    case kTcControl:
      return "TcControl";
    case kTcPreload:
      return "Preload";
    case kTcTimer:
      return "Timer";
  }
  // Any register other than the three named ones still gets a distinct row name.
  return "Register" + number(reg);
}

// Each test gets a fresh harness, started once in SetUp, so card state and window state never
// carry over between rows.
class TimerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT ends the test if start-up fails. settle then discards the start-up reads so the
    // expectations see only what the test does.
    ASSERT_TRUE(h.start());
    settle();
  }

  // Forgets the calls and messages so far.
  void settle() {
    h.take_calls();
    h.take_messages();
  }

  void tick(Boxes boxes) {
    // tc1 counts as ticked for MaskOnly and Both, and enable_irq for EnableOnly and Both. Only
    // Both enables the preload warning in the tables below.
    const bool mask = boxes == Boxes::MaskOnly || boxes == Boxes::Both;
    const bool enable = boxes == Boxes::EnableOnly || boxes == Boxes::Both;
    h.interrupt().tc1.user_set_value(mask ? 1 : 0);
    h.interrupt().enable_irq.user_set_value(enable ? 1 : 0);
    // Setting the boxes may itself make calls or raise messages, so these are dropped before the
    // action under test.
    settle();
  }

  // Puts a value into a card register behind the window's back (no trace line).
  void card_register(int reg, std::int32_t value) {
    // Goes to the simulator directly, so the window's trace stays empty. An ASSERT failing here
    // returns only from this helper, not from the test.
    ASSERT_EQ(h.sim.QL60258_TC_set(kCard, static_cast<std::int16_t>(reg), value), sim::kSuccess);
  }

  // Reads the simulated card's own state, used to check the preload, the loaded count and the
  // running flag after an action.
  sim::CardSnapshot card() { return *h.backdoor().inspect(kCard); }
  // The main window's error label, where refused driver writes are shown as error_text_of(status).
  const std::string& main_error() { return h.main().error.caption_now(); }

  PanelHarness h;
};

// ---- SetTimerValue ("Set timer")

struct SetTimerCase {
  // The text typed into the preload box before Set timer is clicked.
  std::string text;
  Boxes boxes;
  // The trace lines expected from the click, in order; empty when the value is refused before any
  // call.
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  // The preload box text afterwards. Refusals rewrite the box: "-1" becomes "0" and "4294967296"
  // becomes "4294967295".
  std::string box_after;
};

std::string row_label(const SetTimerCase& row) {
  return text_with(row.text, row.boxes);
}
void PrintTo(const SetTimerCase& row, std::ostream* out) {
  *out << row_label(row);
}

// The first loop repeats twelve rows for each box state that leaves TC interrupts off, where the
// warning cannot appear. The rows show how the text is converted. Empty and non-numeric texts
// write 0 and keep their text. "2.5" writes 2 while "65535.5" writes 65536, a tie going to the
// even neighbour. Values from 2147483648 up are passed as their signed 32-bit pattern: 4294967295
// minus 4294967296 gives -1.
std::vector<SetTimerCase> set_timer_cases() {
  const std::string warning(tw::kPreloadWarning);
  const std::string below(tw::kBelowZero);
  const std::string over(tw::kOverflow);
  std::vector<SetTimerCase> cases;
  for (Boxes boxes : {Boxes::None, Boxes::MaskOnly, Boxes::EnableOnly}) {
    cases.insert(cases.end(),
                 {
                     {"65535", boxes, {timer_set(65535)}, {}, "65535"},
                     {"65536", boxes, {timer_set(65536)}, {}, "65536"},
                     {"0", boxes, {timer_set(0)}, {}, "0"},
                     {"-1", boxes, {}, {below}, "0"},
                     {"", boxes, {timer_set(0)}, {}, ""},
                     {"abc", boxes, {timer_set(0)}, {}, "abc"},
                     {"2.5", boxes, {timer_set(2)}, {}, "2.5"},
                     {"65535.5", boxes, {timer_set(65536)}, {}, "65535.5"},
                     {"4294967295", boxes, {timer_set(-1)}, {}, "4294967295"},
                     {"2147483648", boxes, {timer_set(-2147483648LL)}, {}, "2147483648"},
                     {"2147483647", boxes, {timer_set(2147483647)}, {}, "2147483647"},
                     {"4294967296", boxes, {}, {over}, "4294967295"},
                 });
  }
  // With both boxes ticked, anything below 65536 as parsed is refused with the warning. This
  // includes "65535.5", which would round to 65536, and "-1", which gets the warning instead of
  // the below-zero message. "4294967296" still gets the overflow message.
  cases.insert(cases.end(),
               {
                   // The tests run on the number as parsed, before rounding.
                   {"65535", Boxes::Both, {}, {warning}, "65535"},
                   {"65535.5", Boxes::Both, {}, {warning}, "65535.5"},
                   {"2.5", Boxes::Both, {}, {warning}, "2.5"},
                   {"-1", Boxes::Both, {}, {warning}, "-1"},
                   {"", Boxes::Both, {}, {warning}, ""},
                   {"abc", Boxes::Both, {}, {warning}, "abc"},
                   {"65536", Boxes::Both, {timer_set(65536)}, {}, "65536"},
                   {"4294967295", Boxes::Both, {timer_set(-1)}, {}, "4294967295"},
                   {"2147483648", Boxes::Both, {timer_set(-2147483648LL)}, {}, "2147483648"},
                   {"4294967296", Boxes::Both, {}, {over}, "4294967295"},
               });
  return cases;
}

class SetTimer : public TimerWindowTest, public ::testing::WithParamInterface<SetTimerCase> {};

TEST_P(SetTimer, WritesChecksOrRefusesThePreloadBox) {
  const SetTimerCase& c = GetParam();
  // 42 is a sentinel: if the click stored a status in last_status, the final check would see the
  // change.
  tick(c.boxes);
  h.global.last_status = 42;
  h.timer().reload_value0.user_edit(c.text);
  h.timer().Cmd_set0.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAreArray(c.calls));
  EXPECT_THAT(h.take_messages(), ElementsAreArray(c.messages));
  EXPECT_EQ(h.timer().reload_value0.text_now(), c.box_after);
  // The write is reported, never stored.
  EXPECT_EQ(h.global.last_status.load(), 42);
}

// test::RowLabel names each row through row_label, so a failing row is reported by text and boxes.
INSTANTIATE_TEST_SUITE_P(TimerWindow, SetTimer, ::testing::ValuesIn(set_timer_cases()),
                         test::RowLabel{});

TEST_F(TimerWindowTest, SetTimerReportsARefusedWriteOnTheMainWindow) {
  // The next timer_set returns 6. The window passes the text on unchanged, and the status shows
  // only in the trace and on the main window.
  h.backdoor().fail("QL60258_timer_set", 6);
  h.global.last_status = 42;
  h.timer().reload_value0.user_edit("70000");
  h.timer().Cmd_set0.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(timer_set(70000, 6)));
  EXPECT_EQ(main_error(), error_text_of(6));
  EXPECT_EQ(h.global.last_status.load(), 42);
  // A refused driver write shows on the main window only, never as a message box.
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

TEST_F(TimerWindowTest, SetTimerWritesTheCardsPreloadAndLoadsTheCounter) {
  // The unsigned value 4294967295 goes out as -1 and arrives back as 4294967295. The same write
  // also loads the running count, as the second check shows.
  h.timer().reload_value0.user_edit("4294967295");
  h.timer().Cmd_set0.user_click();
  EXPECT_EQ(card().preload, 4294967295u);
  EXPECT_EQ(card().timer_count, 4294967295u);
}

// Only a program can put these texts into the 10-character box.
TEST_F(TimerWindowTest, SetTimerRefusesANumberWhoseTwinLeavesThe32BitRange) {
  // set_text bypasses the 10-character limit. 2147483647 alone is accepted in the table above, so
  // it is the fraction that pushes this text's twin out of range. Nothing is written, and the box
  // keeps the text.
  h.timer().reload_value0.set_text("2147483647.3");
  h.timer().Cmd_set0.user_click();
  EXPECT_THAT(h.take_calls(), IsEmpty());
  EXPECT_THAT(h.take_messages(), ElementsAre(std::string(tw::kNot32Bit)));
  EXPECT_EQ(h.timer().reload_value0.text_now(), "2147483647.3");

  // Half a count below 4294967296 the twin rounds to 0, the card's own wrap.
  h.timer().reload_value0.set_text("4294967295.7");
  // This text is accepted without a message, and 0 is written.
  h.timer().Cmd_set0.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(timer_set(0)));
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

TEST_F(TimerWindowTest, SetTimerCreatesTheInterruptWindowToReadItsBoxes) {
  // Closing the Interrupt window destroys it. The check after the click shows that Set timer needs
  // that window's boxes and creates it again.
  h.interrupt().user_close();
  ASSERT_FALSE(h.interrupt().created());
  settle();
  h.timer().reload_value0.user_edit("70000");
  h.timer().Cmd_set0.user_click();
  EXPECT_TRUE(h.interrupt().created());
  const std::vector<std::string> calls = h.take_calls();
  ASSERT_FALSE(calls.empty());
  // The Interrupt window's Load runs first, then the write.
  EXPECT_EQ(calls.back(), timer_set(70000));
  // More than one call proves the Interrupt window's Load made its own calls before the write.
  EXPECT_GT(calls.size(), 1u);
}

TEST_F(TimerWindowTest, FollowsCardNoNotTheSelectorText) {
  // The typed text leaves card_no at 1, and the write still goes to card 1.
  h.main().ID.user_edit("0");  // typed, not picked: card_no stays 1
  h.timer().reload_value0.user_edit("70000");
  h.timer().Cmd_set0.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(timer_set(70000)));

  // Changing card_no directly redirects the next action, so the window reads card_no afresh on
  // each click.
  h.global.card_no = 0;
  h.timer().stop_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_timer_stop", "0")));
}

// ---- Enter in the preload box

struct EnterCase {
  // The text typed before Enter is pressed, run once through the button and once through Enter.
  std::string text;
  Boxes boxes;
};

std::string row_label(const EnterCase& row) {
  return text_with(row.text, row.boxes);
}
void PrintTo(const EnterCase& row, std::ostream* out) {
  *out << row_label(row);
}

class EnterInThePreloadBox : public TimerWindowTest,
                             public ::testing::WithParamInterface<EnterCase> {};

// The button's outcome is recorded first and serves as the expectation for Enter. The text is
// typed again because the button may have rewritten the box, for example "-1" to "0".
TEST_P(EnterInThePreloadBox, BehavesAsSetTimer) {
  const EnterCase& c = GetParam();
  tick(c.boxes);

  h.timer().reload_value0.user_edit(c.text);
  h.timer().Cmd_set0.user_click();
  const std::vector<std::string> button_calls = h.take_calls();
  const std::vector<std::string> button_messages = h.take_messages();
  const std::string button_box = h.timer().reload_value0.text_now();

  h.timer().reload_value0.user_edit(c.text);
  // user_key reports whether the box consumed the key. The message after << is printed only when
  // that check fails.
  EXPECT_TRUE(h.timer().reload_value0.user_key(rt::kKeyEnter)) << "Enter is not consumed";
  EXPECT_THAT(h.take_calls(), ElementsAreArray(button_calls));
  EXPECT_THAT(h.take_messages(), ElementsAreArray(button_messages));
  EXPECT_EQ(h.timer().reload_value0.text_now(), button_box);
}

INSTANTIATE_TEST_SUITE_P(
    TimerWindow, EnterInThePreloadBox,
    ::testing::Values(EnterCase{"70000", Boxes::None}, EnterCase{"-1", Boxes::None},
                      EnterCase{"4294967296", Boxes::None}, EnterCase{"65535", Boxes::Both},
                      EnterCase{"4294967295", Boxes::Both}, EnterCase{"", Boxes::MaskOnly}),
    test::RowLabel{});

TEST_F(TimerWindowTest, TypingIntoThePreloadBoxWritesOnlyOnEnter) {
  h.timer().reload_value0.user_edit("");
  // Typing digits makes no call; only the newline triggers the write.
  h.timer().reload_value0.user_type("123456");
  EXPECT_THAT(h.take_calls(), IsEmpty());
  h.timer().reload_value0.user_type("\n");
  EXPECT_THAT(h.take_calls(), ElementsAre(timer_set(123456)));
  EXPECT_EQ(h.timer().reload_value0.text_now(), "123456");

  // At most ten characters are typed.
  h.timer().reload_value0.user_edit("");
  // The box keeps the first ten characters, so "12" is dropped. Enter then meets 4294967296, which
  // gets the overflow message and is clamped.
  h.timer().reload_value0.user_type("429496729612");
  EXPECT_EQ(h.timer().reload_value0.text_now(), "4294967296");
  h.timer().reload_value0.user_type("\n");
  EXPECT_THAT(h.take_messages(), ElementsAre(std::string(tw::kOverflow)));
  EXPECT_EQ(h.timer().reload_value0.text_now(), "4294967295");
}

// ---- Start, Stop, Clear

struct StartCase {
  // The preload put straight into the card as a signed 32-bit pattern; -1 stands for 4294967295.
  std::int32_t preload;
  Boxes boxes;
  // Whether Start should go on to call timer_start and leave the timer running.
  bool started;
};

std::string row_label(const StartCase& row) {
  return "Preload" + number_with(row.preload, row.boxes);
}
void PrintTo(const StartCase& row, std::ostream* out) {
  *out << row_label(row);
}

class Start : public TimerWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(Start, TestsTheTimeConstantTheCardHolds) {
  const StartCase& c = GetParam();
  // Stopping first makes the running flag reflect this Start alone.
  h.sim.QL60258_timer_stop(kCard);
  card_register(kTcPreload, c.preload);
  tick(c.boxes);
  // A text typed but not set plays no part.
  h.timer().reload_value0.user_edit(c.started ? "0" : "4294967295");

  h.timer().start_tc.user_click();
  // Start reads PRELOAD every time, then calls timer_start only when the time constant passes.
  std::vector<std::string> expected = {tc_read(kTcPreload, c.preload)};
  if (c.started) expected.push_back(call("QL60258_timer_start", "1"));
  EXPECT_THAT(h.take_calls(), ElementsAreArray(expected));
  EXPECT_THAT(h.take_messages(), c.started
                                     ? std::vector<std::string>{}
                                     : std::vector<std::string>{std::string(tw::kPreloadWarning)});
  EXPECT_EQ(card().timer_running, c.started);
}

// With both boxes ticked, 65535 and 0 are refused, while 65536 and -1 (4294967295 unsigned) start,
// so the read is compared as unsigned. With any other box state every preload starts.
const StartCase kStartCases[] = {
    {65535, Boxes::Both, false},  {65536, Boxes::Both, true}, {-1, Boxes::Both, true},
    {0, Boxes::Both, false},      {65535, Boxes::None, true}, {0, Boxes::MaskOnly, true},
    {0, Boxes::EnableOnly, true}, {-1, Boxes::None, true},
};

INSTANTIATE_TEST_SUITE_P(TimerWindow, Start, ::testing::ValuesIn(kStartCases), test::RowLabel{});

TEST_F(TimerWindowTest, StartStoresTheReadAndReportsTheStart) {
  // The read's status is stored only: the main window shows nothing for it.
  tick(Boxes::Both);
  card_register(kTcPreload, 70000);
  // The failed read leaves 0 in its cell. With both boxes ticked that is below 65536, so the
  // warning is raised and no start call follows.
  h.backdoor().fail("QL60258_TC_read", 5);
  h.timer().start_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(tc_read(kTcPreload, 0, 5)));
  EXPECT_THAT(h.take_messages(), ElementsAre(std::string(tw::kPreloadWarning)));
  // The failed read's status is stored in last_status, yet the main error label keeps "0".
  EXPECT_EQ(h.global.last_status.load(), 5);
  EXPECT_EQ(main_error(), "0");

  tick(Boxes::None);
  // Once the read passes, the start's status of 7 is both stored and shown on the main window.
  h.backdoor().fail("QL60258_timer_start", 7);
  h.timer().start_tc.user_click();
  EXPECT_THAT(h.take_calls(),
              ElementsAre(tc_read(kTcPreload, 70000), call("QL60258_timer_start", "1", 7)));
  EXPECT_EQ(h.global.last_status.load(), 7);
  EXPECT_EQ(main_error(), error_text_of(7));
}

TEST_F(TimerWindowTest, StopHaltsTheTimerAndStoresAndReportsTheStatus) {
  // Started behind the window so that Stop has a running timer to halt.
  h.sim.QL60258_timer_start(kCard);
  h.timer().stop_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_timer_stop", "1")));
  EXPECT_FALSE(card().timer_running);

  // A failing stop is still traced, and its status 8 is stored and shown.
  h.backdoor().fail("QL60258_timer_stop", 8);
  h.timer().stop_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_timer_stop", "1", 8)));
  EXPECT_EQ(h.global.last_status.load(), 8);
  EXPECT_EQ(main_error(), error_text_of(8));
}

// Both boxes are ticked with preload 70000 and a running timer, and both boxes hold non-zero text.
// Clear writes 0 with no warning even though 0 is below 65536.
TEST_F(TimerWindowTest, ClearStopsAndZeroesWithoutTheWarning) {
  tick(Boxes::Both);
  card_register(kTcPreload, 70000);
  h.sim.QL60258_timer_start(kCard);
  h.timer().reload_value0.user_edit("70000");
  h.timer().text_tc_data.user_edit("12");
  h.global.last_status = 42;

  h.timer().clear.user_click();
  // Clear stops first and then writes 0, so the timer is halted before the preload changes.
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_timer_stop", "1"), timer_set(0)));
  EXPECT_THAT(h.take_messages(), IsEmpty());
  EXPECT_EQ(h.timer().reload_value0.text_now(), "0");
  EXPECT_EQ(h.timer().text_tc_data.text_now(), "0");
  EXPECT_FALSE(card().timer_running);
  EXPECT_EQ(card().preload, 0u);
  // Clear does not store a status, unlike the Stop button.
  EXPECT_EQ(h.global.last_status.load(), 42);
}

TEST_F(TimerWindowTest, ClearMakesBothCallsWhateverTheFirstReturns) {
  // Both of Clear's calls are made to fail, with different statuses.
  h.backdoor().fail("QL60258_timer_stop", 5);
  h.backdoor().fail("QL60258_timer_set", 6);
  h.global.last_status = 42;
  h.timer().clear.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_timer_stop", "1", 5), timer_set(0, 6)));
  // The main window ends on the second call's status, 6. The stop's 5 appears only in the trace
  // and is not stored.
  EXPECT_EQ(main_error(), error_text_of(6));
  EXPECT_EQ(h.timer().reload_value0.text_now(), "0");
  EXPECT_EQ(h.timer().text_tc_data.text_now(), "0");
  EXPECT_EQ(h.global.last_status.load(), 42);
}

// ---- Counter monitor

class MonitorCount : public TimerWindowTest, public ::testing::WithParamInterface<std::int32_t> {};

// The count is set directly, and 100 ms lets the monitor run once. The label puts a space before a
// non-negative count, the same sign slot as error_text_of.
TEST_P(MonitorCount, ShowsTheTcInterruptCount) {
  const std::int32_t count = GetParam();
  h.global.tc_irq_count[kCard] = count;
  h.advance(100);
  EXPECT_EQ(h.timer().TC_label.caption_now(),
            std::string("TC Counter : ") + (count < 0 ? "" : " ") + std::to_string(count));
}

// Rows are named from the spelt count, for example Count12.
INSTANTIATE_TEST_SUITE_P(TimerWindow, MonitorCount, ::testing::Values(0, 12, -3),
                         [](const auto& row) { return "Count" + number(row.param); });

struct MonitorCase {
  // The TIMER register value put into the card before the monitor runs.
  std::int32_t counter;
  std::int32_t preload;
  std::string counter_text;
  std::string period_text;
};

std::string row_label(const MonitorCase& row) {
  return "Counter" + number(row.counter) + "_Preload" + number(row.preload);
}
void PrintTo(const MonitorCase& row, std::ostream* out) {
  *out << row_label(row);
}

class Monitor : public TimerWindowTest, public ::testing::WithParamInterface<MonitorCase> {};

// Each monitor tick reads TIMER and then PRELOAD. The counter is shown as unsigned, so -1 shows
// 4294967295. The period is the unsigned preload plus one, in microseconds, shown in seconds to
// four decimals. For example, 65536 gives 65537 us and "T =0.0655S".
TEST_P(Monitor, ShowsTheCounterAndThePeriod) {
  const MonitorCase& c = GetParam();
  card_register(kTcTimer, c.counter);
  card_register(kTcPreload, c.preload);
  // Drops the trace of the two card_register writes, so only the monitor's reads are compared.
  settle();
  h.advance(100);
  EXPECT_THAT(h.take_calls("QL60258_TC_read"),
              ElementsAre(tc_read(kTcTimer, c.counter), tc_read(kTcPreload, c.preload)));
  EXPECT_EQ(h.timer().Txt_current0.caption_now(), c.counter_text);
  EXPECT_EQ(h.timer().t.caption_now(), c.period_text);
}

// Worked rows for the period: 0 gives 1 us and "0.0000". -1 gives 4294967296 us and "4294.9673".
// 999999 gives exactly 1000000 us and "1.0000". The counter -2147483648 shows as 2147483648.
INSTANTIATE_TEST_SUITE_P(TimerWindow, Monitor,
                         ::testing::Values(MonitorCase{0, 0, "0", "T =0.0000S"},
                                           MonitorCase{-1, 65536, "4294967295", "T =0.0655S"},
                                           MonitorCase{123456, -1, "123456", "T =4294.9673S"},
                                           MonitorCase{-2147483647 - 1, 999999, "2147483648",
                                                       "T =1.0000S"}),
                         test::RowLabel{});

// Time constants whose period is an exact tie at the fourth decimal of a second: the tie goes
// up, as written. Their neighbours one microsecond shorter stay below.
struct PeriodCase {
  // Chosen so that time_constant plus one microseconds ends in 50 at the fifth decimal of a
  // second.
  std::int32_t time_constant;
  std::string period_text;
};

std::string row_label(const PeriodCase& row) {
  return "TimeConstant" + number(row.time_constant);
}
void PrintTo(const PeriodCase& row, std::ostream* out) {
  *out << row_label(row);
}

class PeriodTie : public TimerWindowTest, public ::testing::WithParamInterface<PeriodCase> {};

// Only PRELOAD matters for the period caption, so TIMER is left as it is.
TEST_P(PeriodTie, RoundsAwayFromZeroAsWritten) {
  const PeriodCase& c = GetParam();
  card_register(kTcPreload, c.time_constant);
  h.advance(100);
  EXPECT_EQ(h.timer().t.caption_now(), c.period_text);
}

// Each row is traced as preload plus one microseconds. 49 gives 50 us, 0.00005 s, shown 0.0001,
// while 48 gives 49 us, shown 0.0000. 999949 gives 0.99995, shown 1.0000. -47 is 4294967249
// unsigned, so 4294967250 us, 4294.96725 s, shown 4294.9673.
const PeriodCase kPeriodTies[] = {
    {49, "T =0.0001S"},  // 50 us
    {48, "T =0.0000S"},
    {549, "T =0.0006S"},
    {1349, "T =0.0014S"},
    {2049, "T =0.0021S"},
    {65549, "T =0.0656S"},
    {999949, "T =1.0000S"},
    {1000049, "T =1.0001S"},
    {1000048, "T =1.0000S"},
    {-2147483147, "T =2147.4842S"},  // 2147484149
    {-50047, "T =4294.9173S"},       // 4294917249
    {-47, "T =4294.9673S"},          // 4294967249
};

INSTANTIATE_TEST_SUITE_P(TimerWindow, PeriodTie, ::testing::ValuesIn(kPeriodTies),
                         test::RowLabel{});

TEST_F(TimerWindowTest, MonitorReportsFailedReadsAndShowsTheUntouchedZero) {
  card_register(kTcTimer, 500);
  card_register(kTcPreload, 70000);
  h.global.last_status = 42;
  // FaultRepeat::Always makes every read fail, not just the next one. Both cells stay 0, so the
  // counter shows 0 and the period is 1 us, "0.0000".
  h.backdoor().fail("QL60258_TC_read", 9, sim::FaultRepeat::Always);
  h.advance(100);
  EXPECT_EQ(h.timer().Txt_current0.caption_now(), "0");
  EXPECT_EQ(h.timer().t.caption_now(), "T =0.0000S");
  EXPECT_EQ(main_error(), error_text_of(9));
  // The monitor shows the read failure on the main window but does not store it in last_status.
  EXPECT_EQ(h.global.last_status.load(), 42);
}

TEST_F(TimerWindowTest, MonitorOfACardWithoutASlotShowsNoCount) {
  // Card 20 has no slot. The reads return kNoSuchCard, and the label shows a count of 0.
  h.global.card_no = 20;
  h.advance(100);
  EXPECT_EQ(h.timer().TC_label.caption_now(), "TC Counter :  0");
  // The second argument is the register. The order, TIMER then PRELOAD, is the monitor's read
  // order.
  EXPECT_THAT(h.take_calls("QL60258_TC_read"),
              ElementsAre(call("QL60258_TC_read", "20, 2, &0", sim::kNoSuchCard),
                          call("QL60258_TC_read", "20, 1, &0", sim::kNoSuchCard)));
  EXPECT_EQ(main_error(), error_text_of(sim::kNoSuchCard));
}

TEST_F(TimerWindowTest, MonitorTicksEvery100MsAlsoWhileHidden) {
  ASSERT_FALSE(h.timer().visible());
  h.advance(1000);
  // 1000 ms is ten 100 ms ticks of two reads each, so 20 reads while the window is hidden.
  EXPECT_EQ(h.take_calls("QL60258_TC_read").size(), 20u);
}

// ---- Read_TC

struct ReadTcCase {
  // Index picked in the register list, which is also the register number passed to TC_read.
  int reg;
  std::int32_t read;
  std::string value_text;
  // Whether reading this register also copies the value into the preload box.
  bool preload_box_follows;
};

std::string row_label(const ReadTcCase& row) {
  return register_name(row.reg);
}
void PrintTo(const ReadTcCase& row, std::ostream* out) {
  *out << row_label(row);
}

class ReadTc : public TimerWindowTest, public ::testing::WithParamInterface<ReadTcCase> {};

TEST_P(ReadTc, ShowsTheChosenRegister) {
  const ReadTcCase& c = GetParam();
  // The three registers hold distinct values so each row can tell which one was read. -1 checks
  // the unsigned display.
  card_register(kTcPreload, -1);
  card_register(kTcTimer, 654321);
  h.sim.QL60258_timer_start(kCard);  // TC_CONTROL reads 1; no time passes, so the count stays
  h.timer().reload_value0.user_edit("777");
  h.global.last_status = 42;
  settle();
  h.timer().set_tc.user_select(c.reg);
  h.timer().com_read_tc.user_click();
  // Only the chosen register is read, and the status is not stored.
  EXPECT_THAT(h.take_calls(), ElementsAre(tc_read(c.reg, c.read)));
  EXPECT_EQ(h.timer().text_tc_data.text_now(), c.value_text);
  // Only a PRELOAD read overwrites the preload box. The other registers leave "777".
  EXPECT_EQ(h.timer().reload_value0.text_now(), c.preload_box_follows ? c.value_text : "777");
  EXPECT_EQ(h.global.last_status.load(), 42);
}

INSTANTIATE_TEST_SUITE_P(TimerWindow, ReadTc,
                         ::testing::Values(ReadTcCase{kTcControl, 1, "1", false},
                                           ReadTcCase{kTcPreload, -1, "4294967295", true},
                                           ReadTcCase{kTcTimer, 654321, "654321", false}),
                         test::RowLabel{});

TEST_F(TimerWindowTest, ReadTcReportsAFailureAndShowsTheUntouchedZero) {
  card_register(kTcPreload, 70000);
  h.global.last_status = 42;
  // PRELOAD is chosen so that the failure also reaches the preload box.
  h.timer().set_tc.user_select(kTcPreload);
  h.backdoor().fail("QL60258_TC_read", 4);
  h.timer().com_read_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(tc_read(kTcPreload, 0, 4)));
  // The failed read shows the untouched 0 in both boxes and reports status 4 on the main window.
  EXPECT_EQ(h.timer().text_tc_data.text_now(), "0");
  EXPECT_EQ(h.timer().reload_value0.text_now(), "0");
  EXPECT_EQ(main_error(), error_text_of(4));
  EXPECT_EQ(h.global.last_status.load(), 42);
}

// ---- Set_TC

struct SetTcCase {
  int reg;
  std::string text;
  Boxes boxes;
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::string preload_box_after;  // the preload box starts at "777"
};

std::string row_label(const SetTcCase& row) {
  return register_name(row.reg) + "_" + text_with(row.text, row.boxes);
}
void PrintTo(const SetTcCase& row, std::ostream* out) {
  *out << row_label(row);
}

// TC_CONTROL accepts 0, which stops the timer, and texts that round to 1, such as "0.6", which go
// through the start rule's PRELOAD read. "1.2", "2" and 4294967298 get the above-one message.
// Negative, empty and non-numeric texts get the range message, as do 2147483648, 4294967296 and
// 4294967297. PRELOAD rows mirror SetTimer's messages and box updates. TIMER rows write the signed
// pattern, "2.5" as 2 and "12abc" as 12, and refuse anything outside 0 to 4294967295.
std::vector<SetTcCase> set_tc_cases() {
  const std::string above_one(tw::kTcControlAboveOne);
  const std::string control_range(tw::kTcControlRange);
  const std::string timer_range(tw::kTimerRange);
  const std::string warning(tw::kPreloadWarning);
  return {
      // TC_CONTROL: above 1 after the twin brings the message; 0 and 1 stop and start.
      {kTcControl, "2", Boxes::None, {}, {above_one}, "777"},
      {kTcControl, "1.2", Boxes::None, {}, {above_one}, "777"},
      {kTcControl, "4294967298", Boxes::None, {}, {above_one}, "777"},
      // A 1 starts the timer, after the start rule's read of the time constant (0 here).
      {kTcControl, "1", Boxes::None, {tc_read(kTcPreload, 0), tc_set(kTcControl, 1)}, {}, "777"},
      {kTcControl, "0", Boxes::None, {tc_set(kTcControl, 0)}, {}, "777"},
      {kTcControl, "0.6", Boxes::None, {tc_read(kTcPreload, 0), tc_set(kTcControl, 1)}, {}, "777"},
      {kTcControl, "1", Boxes::Both, {tc_read(kTcPreload, 0)}, {warning}, "777"},
      {kTcControl, "0.6", Boxes::Both, {tc_read(kTcPreload, 0)}, {warning}, "777"},
      {kTcControl, "0", Boxes::Both, {tc_set(kTcControl, 0)}, {}, "777"},
      {kTcControl, "-5", Boxes::None, {}, {control_range}, "777"},
      {kTcControl, "abc", Boxes::None, {}, {control_range}, "777"},
      {kTcControl, "", Boxes::None, {}, {control_range}, "777"},
      {kTcControl, "4294967296", Boxes::None, {}, {control_range}, "777"},
      {kTcControl, "4294967297", Boxes::None, {}, {control_range}, "777"},
      {kTcControl, "2147483648", Boxes::None, {}, {control_range}, "777"},
      // PRELOAD: the text goes to the preload box and through SetTimerValue.
      {kTcPreload, "65535", Boxes::Both, {}, {std::string(tw::kPreloadWarning)}, "65535"},
      {kTcPreload, "4294967296", Boxes::None, {}, {std::string(tw::kOverflow)}, "4294967295"},
      {kTcPreload, "-3", Boxes::None, {}, {std::string(tw::kBelowZero)}, "0"},
      {kTcPreload, "70000", Boxes::Both, {timer_set(70000)}, {}, "70000"},
      {kTcPreload, "4294967295", Boxes::None, {timer_set(-1)}, {}, "4294967295"},
      {kTcPreload, "12abc", Boxes::None, {timer_set(12)}, {}, "12abc"},
      // TIMER: 0 to 4294967295 as its twin; anything else is refused.
      {kTcTimer, "4294967295", Boxes::Both, {tc_set(kTcTimer, -1)}, {}, "777"},
      {kTcTimer, "2147483648", Boxes::None, {tc_set(kTcTimer, -2147483648LL)}, {}, "777"},
      {kTcTimer, "0", Boxes::None, {tc_set(kTcTimer, 0)}, {}, "777"},
      {kTcTimer, "5", Boxes::Both, {tc_set(kTcTimer, 5)}, {}, "777"},
      {kTcTimer, "2.5", Boxes::None, {tc_set(kTcTimer, 2)}, {}, "777"},
      {kTcTimer, "12abc", Boxes::None, {tc_set(kTcTimer, 12)}, {}, "777"},
      {kTcTimer, "-1", Boxes::None, {}, {timer_range}, "777"},
      {kTcTimer, "4294967296", Boxes::None, {}, {timer_range}, "777"},
      {kTcTimer, "4294967297", Boxes::None, {}, {timer_range}, "777"},
      {kTcTimer, "abc", Boxes::None, {}, {timer_range}, "777"},
      {kTcTimer, "", Boxes::None, {}, {timer_range}, "777"},
  };
}

class SetTc : public TimerWindowTest, public ::testing::WithParamInterface<SetTcCase> {};

TEST_P(SetTc, WritesTheChosenRegisterOrRefuses) {
  const SetTcCase& c = GetParam();
  tick(c.boxes);
  // The register is chosen before the texts are typed. The preload box starts at "777" so that a
  // write to the box can be seen.
  h.timer().set_tc.user_select(c.reg);
  h.timer().reload_value0.user_edit("777");
  h.timer().text_tc_data.user_edit(c.text);
  h.timer().com_set_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAreArray(c.calls));
  EXPECT_THAT(h.take_messages(), ElementsAreArray(c.messages));
  EXPECT_EQ(h.timer().reload_value0.text_now(), c.preload_box_after);
  // The data box keeps its text whatever the outcome, so refusals never rewrite it.
  EXPECT_EQ(h.timer().text_tc_data.text_now(), c.text);
}

INSTANTIATE_TEST_SUITE_P(TimerWindow, SetTc, ::testing::ValuesIn(set_tc_cases()), test::RowLabel{});

TEST_F(TimerWindowTest, SetTcControlStartsAndStopsTheTimer) {
  // Writes 1 and then 0 through the register and checks the card directly, with no trace
  // comparison.
  h.timer().set_tc.user_select(kTcControl);
  h.timer().text_tc_data.user_edit("1");
  h.timer().com_set_tc.user_click();
  EXPECT_TRUE(card().timer_running);
  h.timer().text_tc_data.user_edit("0");
  h.timer().com_set_tc.user_click();
  EXPECT_FALSE(card().timer_running);
}

// Writing 1 to TC_CONTROL starts the timer, so it passes the rule of "Start TC": the same reads
// in the same order, the same box, and nothing written when refused.
class SetTcControlStart : public TimerWindowTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  struct Outcome {
    // The trace, messages, running flag and last_status captured after one action.
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    bool running = false;
    std::int16_t last_status = 0;
  };

  // Each action starts from the same state: the timer stopped, the row's preload on the card,
  // traffic cleared and last_status set to the sentinel 42. This lets Start and Set TC be compared
  // on equal terms.
  Outcome outcome_of(const std::function<void()>& action) {
    const StartCase& c = GetParam();
    h.sim.QL60258_timer_stop(kCard);
    card_register(kTcPreload, c.preload);
    settle();
    h.global.last_status = 42;
    action();
    return {h.take_calls(), h.take_messages(), card().timer_running, h.global.last_status.load()};
  }
};

TEST_P(SetTcControlStart, FollowsTheStartRule) {
  const StartCase& c = GetParam();
  tick(c.boxes);
  h.timer().set_tc.user_select(kTcControl);
  h.timer().text_tc_data.user_edit("1");

  // The boxes ticked by tick() stay as they are between the two runs, since outcome_of does not
  // touch them.
  const Outcome start = outcome_of([&] { h.timer().start_tc.user_click(); });
  const Outcome set_tc = outcome_of([&] { h.timer().com_set_tc.user_click(); });

  std::vector<std::string> expected = {tc_read(kTcPreload, c.preload)};
  if (c.started) expected.push_back(tc_set(kTcControl, 1));
  EXPECT_THAT(set_tc.calls, ElementsAreArray(expected));
  EXPECT_EQ(set_tc.running, c.started);
  // As Start: the reads up to the write, the box, and last_status (the read's, or the write's).
  ASSERT_EQ(start.calls.size(), set_tc.calls.size());
  EXPECT_EQ(start.calls.front(), set_tc.calls.front());
  EXPECT_EQ(start.messages, set_tc.messages);
  EXPECT_EQ(start.running, set_tc.running);
  EXPECT_EQ(start.last_status, set_tc.last_status);
}

INSTANTIATE_TEST_SUITE_P(TimerWindow, SetTcControlStart, ::testing::ValuesIn(kStartCases),
                         test::RowLabel{});

TEST_F(TimerWindowTest, SetTcControlStartRefusedAfterAFailedReadStoresTheRead) {
  // A read that fails leaves 0 in its cell: with TC interrupts on, that is below 65536.
  tick(Boxes::Both);
  card_register(kTcPreload, 70000);
  h.timer().set_tc.user_select(kTcControl);
  // "0.6" rounds to 1, so this takes the start path and its PRELOAD read, and the failing read
  // leaves 0 in the cell.
  h.timer().text_tc_data.user_edit("0.6");
  h.backdoor().fail("QL60258_TC_read", 5);
  h.timer().com_set_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(tc_read(kTcPreload, 0, 5)));
  EXPECT_THAT(h.take_messages(), ElementsAre(std::string(tw::kPreloadWarning)));
  // The read's status is stored but not shown, as with Start. The warning stops the write, so the
  // timer stays halted.
  EXPECT_EQ(h.global.last_status.load(), 5);
  EXPECT_EQ(main_error(), "0");
  EXPECT_FALSE(card().timer_running);
}

TEST_F(TimerWindowTest, SetTcControlStopIsNeverRefused) {
  // Both boxes are ticked and the preload is 0, so a start would be refused. A 0 written to
  // TC_CONTROL makes no read and raises no warning.
  tick(Boxes::Both);
  card_register(kTcPreload, 0);
  h.sim.QL60258_timer_start(kCard);
  h.timer().set_tc.user_select(kTcControl);
  h.timer().text_tc_data.user_edit("0");
  settle();
  h.timer().com_set_tc.user_click();
  EXPECT_THAT(h.take_calls(), ElementsAre(tc_set(kTcControl, 0)));
  EXPECT_THAT(h.take_messages(), IsEmpty());
  EXPECT_FALSE(card().timer_running);
}

// Parameter is the register written. PRELOAD is left out because its writes go through timer_set,
// as the Set_TC table shows.
class SetTcWrite : public TimerWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetTcWrite, StoresAndReportsTheStatus) {
  const int reg = GetParam();
  h.timer().set_tc.user_select(reg);
  h.timer().text_tc_data.user_edit("1");
  // 3 + reg gives each register its own status, so a row cannot pass on another row's status.
  h.backdoor().fail("QL60258_TC_set", 3 + reg);
  h.timer().com_set_tc.user_click();
  // A 1 in TC_CONTROL starts the timer: the time constant is read first for the start rule.
  std::vector<std::string> expected;
  if (reg == kTcControl) expected.push_back(tc_read(kTcPreload, 0));
  // The write's status is both stored and shown, unlike a plain Set timer.
  expected.push_back(tc_set(reg, 1, 3 + reg));
  EXPECT_THAT(h.take_calls(), ElementsAreArray(expected));
  EXPECT_EQ(h.global.last_status.load(), 3 + reg);
  EXPECT_EQ(main_error(), error_text_of(3 + reg));
}

INSTANTIATE_TEST_SUITE_P(TimerWindow, SetTcWrite, ::testing::Values(kTcControl, kTcTimer),
                         [](const auto& row) { return register_name(row.param); });

TEST_F(TimerWindowTest, SetTcTimerLoadsTheRunningCounter) {
  h.timer().set_tc.user_select(kTcTimer);
  // 4000000000 exceeds the signed range, so it travels as its 32-bit pattern and is loaded into
  // the count. The timer is not running, so 100 ms later the monitor still shows it unsigned.
  h.timer().text_tc_data.user_edit("4000000000");
  h.timer().com_set_tc.user_click();
  EXPECT_EQ(card().timer_count, 4000000000u);
  h.advance(100);
  EXPECT_EQ(h.timer().Txt_current0.caption_now(), "4000000000");
}

// ---- Creation and lifecycle

struct LoadCase {
  std::int32_t preload;
  // A non-zero value is the status the start-up PRELOAD read is made to fail with.
  Status32 read_fault;  // 0: the read succeeds
  // The preload box text expected right after creation.
  std::string box;
};

std::string row_label(const LoadCase& row) {
  return "Preload" + number(row.preload) + "_Fault" + number(row.read_fault);
}
void PrintTo(const LoadCase& row, std::ostream* out) {
  *out << row_label(row);
}

// Not the fixture, because the card's preload and any fault must be in place before start()
// creates the windows. The harness is given cards 0 and 1.
class TimerWindowLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TimerWindowLoad, SelectsTcControlAndReadsThePreload) {
  const LoadCase& c = GetParam();
  PanelHarness h({0, 1});
  // The simulator is initialised first so the preload can be written before any window loads.
  ASSERT_EQ(h.sim.QL60258_initial(), sim::kSuccess);
  ASSERT_EQ(h.sim.QL60258_TC_set(kCard, kTcPreload, c.preload), sim::kSuccess);
  if (c.read_fault != 0) h.backdoor().fail("QL60258_TC_read", c.read_fault);
  ASSERT_TRUE(h.start());

  // Creation reads PRELOAD once. On a failed read the box shows the untouched 0, and on success it
  // shows the unsigned value, so -1 shows as 4294967295.
  EXPECT_THAT(h.take_calls("QL60258_TC_read"),
              ElementsAre(tc_read(kTcPreload, c.read_fault != 0 ? 0 : c.preload, c.read_fault)));
  EXPECT_TRUE(h.timer().created());
  EXPECT_FALSE(h.timer().visible());
  EXPECT_EQ(h.timer().set_tc.list_index_now(), kTcControl);
  EXPECT_EQ(h.timer().reload_value0.text_now(), c.box);
  // A failed creation read shows on the main window and raises no message box.
  EXPECT_EQ(h.main().error.caption_now(), c.read_fault != 0 ? error_text_of(c.read_fault) : "0");
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(TimerWindowCreation, TimerWindowLoad,
                         ::testing::Values(LoadCase{65536, 0, "65536"},
                                           LoadCase{-1, 0, "4294967295"}, LoadCase{0, 0, "0"},
                                           LoadCase{70000, 4, "0"}),
                         test::RowLabel{});

TEST(TimerWindowCreation, StartsWithTheLayoutTexts) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // The initial captions "T=" and "TC Counter:" differ from the monitor's formats "T =" and "TC
  // Counter : ", so a changed caption shows that the monitor has run.
  TcSimple& w = h.timer();
  EXPECT_EQ(w.layout().caption, "Timer");
  EXPECT_EQ(w.layout().client_width, 4755);
  EXPECT_EQ(w.layout().client_height, 9165);
  EXPECT_FALSE(w.layout().place.has_value());
  EXPECT_EQ(w.Txt_current0.caption_now(), "0");
  EXPECT_EQ(w.t.caption_now(), "T=");
  EXPECT_EQ(w.TC_label.caption_now(), "TC Counter:");
  EXPECT_EQ(w.text_tc_data.text_now(), "0");
  EXPECT_EQ(w.reload_value0.max_length(), 10);
  EXPECT_EQ(w.text_tc_data.max_length(), 10);
  EXPECT_THAT(w.set_tc.entries(), ElementsAre("TC_CONTROL", "PRELOAD", "TIMER"));
  EXPECT_EQ(w.Label1_4.object_name(), "Label1_4");
  EXPECT_EQ(w.Label1_0.object_name(), "Label1_0");
  EXPECT_EQ(w.Frame1_0.object_name(), "Frame1_0");
  // Label1_0 sits in Frame2, which sits in Frame1_0, while tc_irq has no container and belongs to
  // the window itself.
  EXPECT_EQ(w.Label1_0.layout().container, &w.Frame2);
  EXPECT_EQ(w.Frame2.layout().container, &w.Frame1_0);
  EXPECT_EQ(w.tc_irq.layout().container, nullptr);
  EXPECT_TRUE(w.chk_exit.style().push_button);
  EXPECT_EQ(w.chk_exit.layout().tooltip, "Exit");
  // Timer1 is the 100 ms monitor, enabled from creation, which is why hidden windows keep ticking.
  EXPECT_EQ(w.Timer1.interval_now(), 100);
  EXPECT_TRUE(w.Timer1.enabled_now());
}

TEST_F(TimerWindowTest, MenuShowsTheWindowWithoutLoadingItAgain) {
  h.timer().reload_value0.user_edit("1234");
  // The window already exists, so showing it makes no driver call and the typed "1234" survives.
  h.main().Timer.user_click();
  EXPECT_TRUE(h.timer().visible());
  EXPECT_THAT(h.take_calls(), IsEmpty());
  EXPECT_EQ(h.timer().reload_value0.text_now(), "1234");
}

TEST_F(TimerWindowTest, ExitBoxHidesTheWindowAndIsUntickedAgain) {
  h.main().Timer.user_click();
  // The exit box hides the window without destroying it, and the box is reset to 0 so the next
  // click works again.
  h.timer().chk_exit.user_click();
  EXPECT_FALSE(h.timer().visible());
  EXPECT_TRUE(h.timer().created());
  EXPECT_EQ(h.timer().chk_exit.value_now(), 0);

  // Hidden, the monitor goes on; shown again, the window shows current values.
  h.global.tc_irq_count[kCard] = 7;
  h.advance(100);
  h.main().Timer.user_click();
  EXPECT_TRUE(h.timer().visible());
  EXPECT_EQ(h.timer().TC_label.caption_now(), "TC Counter :  7");
}

TEST_F(TimerWindowTest, CloseBoxDestroysAndTheInterruptRefreshRecreates) {
  card_register(kTcPreload, 90000);
  h.main().Timer.user_click();
  // Non-default state is set up so that the window created again after the close can be seen to
  // start fresh.
  h.timer().set_tc.user_select(kTcTimer);
  h.timer().text_tc_data.user_edit("55");
  h.timer().reload_value0.user_edit("1");
  h.advance(100);
  // Confirms that the monitor has replaced the creation caption before the window is closed.
  ASSERT_NE(h.timer().t.caption_now(), "T=");

  // The close box destroys the window, unlike the exit box.
  h.timer().user_close();
  EXPECT_FALSE(h.timer().created());
  EXPECT_FALSE(h.timer().visible());
  settle();

  // The Interrupt window's next refresh writes tc_irq and so creates the window again, hidden.
  h.advance(200);
  EXPECT_TRUE(h.timer().created());
  EXPECT_FALSE(h.timer().visible());
  EXPECT_EQ(h.timer().set_tc.list_index_now(), kTcControl);
  EXPECT_EQ(h.timer().reload_value0.text_now(), "90000");
  EXPECT_EQ(h.timer().text_tc_data.text_now(), "0");
  const std::vector<std::string> reads = h.take_calls("QL60258_TC_read");
  ASSERT_FALSE(reads.empty());
  // The first read after the close is the Load's PRELOAD read.
  EXPECT_EQ(reads.front(), tc_read(kTcPreload, 90000));
}

// ---- The timer/counter running on the simulated card

TEST_F(TimerWindowTest, RunningTimerCountsDownAndWraps) {
  // Preload 999999 gives a period of 1000000 counts, 1 s at the 1 MHz count.
  h.timer().reload_value0.user_edit("999999");
  h.timer().Cmd_set0.user_click();
  h.timer().start_tc.user_click();
  EXPECT_THAT(h.take_messages(), IsEmpty());

  std::vector<std::int64_t> shown;
  for (int i = 0; i < 25; ++i) {
    h.advance(100);
    // Twenty-five samples at 100 ms steps give 24 differences of 100000 each, 2.4 periods, so two
    // wraps.
    shown.push_back(std::stoll(h.timer().Txt_current0.caption_now()));
  }
  EXPECT_EQ(h.timer().t.caption_now(), "T =1.0000S");
  // A 1 MHz count over 100 ms moves the counter down by 100000 in a period of 1000000 counts.
  int wraps = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(shown[i], 1000000);
    // The double modulo keeps negative differences in range. For example, a move from 50000 to
    // 950000 gives -900000, which maps to 100000.
    EXPECT_EQ(((shown[i - 1] - shown[i]) % 1000000 + 1000000) % 1000000, 100000);
    // A wrap shows as the count rising between two samples.
    if (shown[i] > shown[i - 1]) ++wraps;
  }
  EXPECT_EQ(wraps, 2);
}

TEST_F(TimerWindowTest, TcInterruptsAreCountedOncePerPeriod) {
  // Both boxes ticked with period 1000000 us, so TC interrupts come once a second. At 500 ms none
  // has arrived yet.
  tick(Boxes::Both);
  h.timer().reload_value0.user_edit("999999");
  h.timer().Cmd_set0.user_click();
  h.timer().start_tc.user_click();
  EXPECT_THAT(h.take_messages(), IsEmpty());

  h.advance(500);
  EXPECT_EQ(h.timer().TC_label.caption_now(), "TC Counter :  0");
  for (int second = 1; second <= 4; ++second) {
    SCOPED_TRACE(second);
    h.advance(1000);
    // Each further second adds exactly one interrupt, checked half a period after it falls due.
    EXPECT_EQ(h.timer().TC_label.caption_now(), "TC Counter :  " + std::to_string(second));
  }
}

// Periods far below the guarded 65536 us reach the card through the paths the warning does not
// cover (a preload set before the interrupt boxes were ticked, the TIMER register): every window
// must keep ticking under the flood of interrupts.
TEST_F(TimerWindowTest, WindowsStayResponsiveUnderAnInterruptFlood) {
  // Preload 10 is set before the boxes are ticked, so the warning does not apply. TIMER is loaded
  // with 5, the timer started, and only then are the boxes ticked. The result is a very short
  // period with TC interrupts on.
  h.timer().reload_value0.user_edit("10");
  h.timer().Cmd_set0.user_click();
  h.timer().set_tc.user_select(kTcTimer);
  h.timer().text_tc_data.user_edit("5");
  h.timer().com_set_tc.user_click();
  h.timer().start_tc.user_click();
  tick(Boxes::Both);
  EXPECT_TRUE(card().timer_running);

  std::string last_counter = h.timer().Txt_current0.caption_now();
  std::int32_t last_count = h.global.tc_irq_count[kCard];
  for (int step = 0; step < 15; ++step) {
    SCOPED_TRACE(step);
    // The three captions are marked stale so that each step proves their refreshes ran again.
    h.main().IRQ_label.set_caption("stale");
    h.timer().tc_irq.set_caption("stale");
    h.main().IRQ_cnt.set_caption("stale");
    h.advance(200);
    // The Interrupt window's refresh, the main window's scan and the Timer window's monitor ran.
    EXPECT_NE(h.main().IRQ_label.caption_now(), "stale");
    EXPECT_NE(h.timer().tc_irq.caption_now(), "stale");
    EXPECT_NE(h.main().IRQ_cnt.caption_now(), "stale");
    // Each step needs a new counter caption and a higher interrupt count, and the label must match
    // the global count.
    EXPECT_NE(h.timer().Txt_current0.caption_now(), last_counter);
    last_counter = h.timer().Txt_current0.caption_now();
    const std::int32_t count = h.global.tc_irq_count[kCard];
    EXPECT_GT(count, last_count);
    last_count = count;
    EXPECT_EQ(h.timer().TC_label.caption_now(), "TC Counter :  " + std::to_string(count));
  }
  // The flood must run its whole course without raising a message box.
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

}  // namespace
}  // namespace ql

// The main window through the model: start-up, the input monitor, the error display, port modes,
// debounce, output points and the end of the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "simulator/status_codes.h"
#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"
#include "tests/support/trace_matchers.h"

namespace ql {
namespace {

using test::CallTo;
using test::PanelHarness;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using test::call;

// Returns only the recorded QL60258_config_set calls, so a test can check how many configuration
// words reached the card and which ones.
std::vector<std::string> config_writes(PanelHarness& h) {
  return h.take_calls("QL60258_config_set");
}

// ---- Start-up

TEST(MainWindowStartUp, MakesTheCallsInOrder) {
  // Cards 0 and 1 answer the probe. Card 1, the higher of the two, becomes the card that every
  // later start-up call addresses.
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());

  std::vector<std::string> expected = {call("QL60258_initial", "")};
  // The probe reports each card's address range. Consecutive cards sit 256 apart: card 0 starts at
  // 55296 and card 1 starts at 55552.
  expected.push_back(call("QL60258_info", "0, &55296, &55551"));
  expected.push_back(call("QL60258_info", "1, &55552, &55807"));
  // The probe runs through all 48 card numbers. Each absent card answers kNoSuchCard and leaves
  // both outputs at 0.
  for (int n = 2; n < 48; ++n) {
    expected.push_back(call("QL60258_info", std::to_string(n) + ", &0, &0", sim::kNoSuchCard));
  }
  // Every one of the six ports of the selected card gets debounce code 1 before the configuration
  // is read.
  for (int p = 0; p < 6; ++p) {
    expected.push_back(call("QL60258_debounce_time_set", "1, " + std::to_string(p) + ", 1"));
  }
  // The word that was read is written back once, unchanged. Here it is 0, so all ports are in
  // input mode.
  expected.push_back(call("QL60258_config_read", "1, &0"));
  expected.push_back(call("QL60258_config_set", "1, 0"));
  // Point n lies on port n / 8, bit n % 8. For example, n = 23 reads port 2, bit 7.
  for (int n = 0; n < 48; ++n) {
    expected.push_back(call("QL60258_point_read",
                            "1, " + std::to_string(n / 8) + ", " + std::to_string(n % 8) + ", &0"));
  }
  for (int p = 0; p < 6; ++p) {
    expected.push_back(call("QL60258_port_set", "1, " + std::to_string(p) + ", 0"));
  }

  // The panel makes further calls after start-up. The size check guarantees the resize only cuts
  // the list, so just the start-up prefix is compared.
  std::vector<std::string> calls = h.take_calls();
  ASSERT_GT(calls.size(), expected.size());
  calls.resize(expected.size());
  EXPECT_THAT(calls, ElementsAreArray(expected));

  // Start-up ends by creating the Interrupt window, which creates the Timer window; both hidden.
  EXPECT_TRUE(h.main().visible());
  // The Interrupt window and the Timer window both exist after start-up but are hidden.
  EXPECT_TRUE(h.interrupt().created());
  EXPECT_FALSE(h.interrupt().visible());
  EXPECT_TRUE(h.timer().created());
  EXPECT_FALSE(h.timer().visible());
  // A clean start opens no message box.
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

TEST(MainWindowStartUp, ListsTheCardsFoundAndSelectsTheHighest) {
  PanelHarness h({2, 5});
  ASSERT_TRUE(h.start());

  // List entries carry a leading space. The selector text, the address caption and card_no all
  // follow the highest card: card 5 gives 55296 + 5 × 256, which is shown as DD00.
  EXPECT_THAT(h.main().ID.items(), ElementsAre(" 2", " 5"));
  EXPECT_EQ(h.main().ID.text(), "5");
  EXPECT_EQ(h.main().LAddress.caption(), "Address : DD00-DDFF(H)");
  EXPECT_EQ(h.global.card_no.load(), 5);

  // Start-up calls are dropped first, so the reads counted here come only from monitor ticks
  // within 200 ms, all of them on card 5.
  h.take_calls();
  h.advance(200);
  const auto reads = h.take_calls("QL60258_point_read");
  ASSERT_EQ(reads.size(), 48u);
  EXPECT_THAT(reads, Each(StartsWith("QL60258_point_read(5, ")));
}

TEST(MainWindowStartUp, WithNoCardGoesOnWithCardZero) {
  PanelHarness h(std::vector<CardNo>{});
  // Card 0 is absent too: its configuration read fails and ends the program without closing.
  EXPECT_FALSE(h.start());

  // With no card found, the list stays empty, the address caption has no range, and card_no falls
  // back to 0.
  EXPECT_THAT(h.main().ID.items(), IsEmpty());
  EXPECT_EQ(h.main().ID.text(), "");
  EXPECT_EQ(h.main().LAddress.caption(), "Address :");
  EXPECT_EQ(h.global.card_no.load(), 0);
  // Six refused debounce writes, then the refused configuration read.
  EXPECT_EQ(h.take_messages(), std::vector<std::string>(7, "QL60258 Error   (Code# 2)"));
  // The program ends even though QL60258_close is never called.
  EXPECT_TRUE(h.runtime.ended());
}

TEST(MainWindowStartUp, FailedInitialisationClosesAndEndsBeforeAnyProbe) {
  PanelHarness h({0, 1});
  h.backdoor().fail("QL60258_initial", 7, sim::FaultRepeat::Always);

  EXPECT_FALSE(h.start());

  // The code fills a sign place: 7 shows as "# 7", while -4 below shows as "#-4".
  EXPECT_THAT(h.take_messages(), ElementsAre("QL60258 Error   (Code# 7)"));
  EXPECT_THAT(h.take_calls(),
              ElementsAre(call("QL60258_initial", "", 7), call("QL60258_close", "")));
  // Unlike a normal quit, a failed start ends with a nonzero exit code, and the Interrupt window
  // is never created.
  EXPECT_TRUE(h.runtime.ended());
  EXPECT_NE(h.runtime.exit_code(), 0);
  EXPECT_FALSE(h.interrupt().created());
  // Nothing runs any more: no timer ticks, no user action reaches a handler.
  h.advance(1000);
  h.main().exit.user_click();
  EXPECT_THAT(h.take_calls(), IsEmpty());
}

TEST(MainWindowStartUp, FailedConfigurationReadEndsWithoutClosing) {
  PanelHarness h({0, 1});
  h.backdoor().fail("QL60258_config_read", -4, sim::FaultRepeat::Always);

  EXPECT_FALSE(h.start());

  EXPECT_THAT(h.take_messages(), ElementsAre("QL60258 Error   (Code#-4)"));
  const auto calls = h.take_calls();
  ASSERT_FALSE(calls.empty());
  // The failed read is the last call of all, so no QL60258_close follows it.
  EXPECT_EQ(calls.back(), call("QL60258_config_read", "1, &0", -4));
  EXPECT_THAT(calls, Contains(CallTo("QL60258_debounce_time_set")).Times(6));
  EXPECT_NE(h.runtime.exit_code(), 0);
}

TEST(MainWindowStartUp, RefusedDebounceWritesEachShowABoxBeforeTheConfigurationRead) {
  PanelHarness h({0, 1});
  h.backdoor().fail("QL60258_debounce_time_set", 9, sim::FaultRepeat::Always);
  std::vector<std::string> calls_when_box_opened;
  // Records the newest trace line at the moment each box opens. This shows which call each box
  // follows and that no other call slipped in before it.
  h.messages.while_open = [&](std::string_view) {
    calls_when_box_opened.push_back(h.trace.lines().back());
  };

  // Refused debounce writes do not stop start-up; each one only shows a box.
  ASSERT_TRUE(h.start());

  EXPECT_EQ(h.take_messages(), std::vector<std::string>(6, "QL60258 Error   (Code# 9)"));
  ASSERT_EQ(calls_when_box_opened.size(), 6u);
  EXPECT_EQ(calls_when_box_opened[5], call("QL60258_debounce_time_set", "1, 5, 1", 9));
  EXPECT_EQ(h.global.last_status.load(), 0);  // later calls stored their own statuses
}

TEST(MainWindowStartUp, AppliesTheCardsConfigurationWithOneCompleteWrite) {
  PanelHarness h({0, 1});
  // Ports 0 and 2 in output mode before the panel starts.
  ASSERT_EQ(h.sim.QL60258_initial(), 0);
  // Word 5 sets bits 0 and 2 on card 1, so the panel must start from a card that is already
  // configured.
  ASSERT_EQ(h.sim.QL60258_config_set(1, 5), 0);
  ASSERT_EQ(h.sim.QL60258_close(), 0);

  ASSERT_TRUE(h.start());

  // Never an intermediate word that would switch an input port to output for a moment.
  EXPECT_THAT(config_writes(h), ElementsAre(call("QL60258_config_set", "1, 5")));
  // Entry p is bit p of word 5, which marks ports 0 and 2 as output.
  const int expected_entries[6] = {1, 0, 1, 0, 0, 0};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(h.main().switch_[p].list_index(), expected_entries[p]);
  // A box in output mode reads "OUT pb", one in input mode reads "Reg pb". The input boxes of
  // output ports are hidden.
  EXPECT_EQ(h.main().OutP[0].caption(), "OUT 00");
  EXPECT_EQ(h.main().OutP[8].caption(), "Reg 10");
  EXPECT_FALSE(h.main().Inp[16].visible());
  EXPECT_TRUE(h.main().Inp[8].visible());
}

// ---- Input monitor and error display

TEST(MainWindowMonitor, ShowsLiveInputsThroughTheLoopbackPlug) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.main().switch_[3].set_list_index(1);  // port 3 drives port 0 through the plug

  // OutP[24] and OutP[26] are port 3, bits 0 and 2. Through the plug they appear as Inp[0] and
  // Inp[2] at the next tick.
  h.main().OutP[24].set_value(1);  // "OUT 30"
  h.main().OutP[26].set_value(1);  // "OUT 32"
  h.advance(200);

  EXPECT_EQ(h.main().Inp[0].value(), 1);
  EXPECT_EQ(h.main().Inp[1].value(), 0);
  EXPECT_EQ(h.main().Inp[2].value(), 1);
  // No interrupt was counted, so the counter caption shows 0.
  EXPECT_EQ(h.main().IRQ_cnt.caption(), "DIO IRQ Counter :  0");
}

TEST(MainWindowMonitor, ShowsTheSelectedCardsDioCount) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // The counters are indexed by card number, and the caption shows only the selected card's count.
  h.global.dio_irq_count[1] = 12;
  h.global.dio_irq_count[0] = 3;

  h.advance(200);
  EXPECT_EQ(h.main().IRQ_cnt.caption(), "DIO IRQ Counter :  12");

  // A typed number takes effect at the next tick without any change handler.
  h.main().ID.user_edit("0");
  h.take_calls();
  h.advance(200);
  EXPECT_EQ(h.main().IRQ_cnt.caption(), "DIO IRQ Counter :  3");
  EXPECT_EQ(h.take_calls("QL60258_point_read").front(), call("QL60258_point_read", "0, 0, 0, &0"));
  // The typed card steers the monitor's reads and its counter, yet card_no keeps its start-up
  // value.
  EXPECT_EQ(h.global.card_no.load(), 1);
}

struct SelectorText {
  const char* text;
  const char* first_read;  // where the scan goes
};

std::string row_label(const SelectorText& row) {
  return "Text" + test::spelled(row.text);
}
void PrintTo(const SelectorText& row, std::ostream* out) {
  *out << row_label(row);
}

// Each row gives the text typed into the selector and the first point read that the next tick
// makes with it.
const SelectorText kSelectorTexts[] = {
    {"20", "QL60258_point_read(20, 0, 0, &0) = 2"},     // a card the tables have no slot for
    {"99999", "QL60258_point_read(-1, 0, 0, &0) = 2"},  // no 16-bit card number
    {"-3", "QL60258_point_read(-3, 0, 0, &0) = 2"},
    {"abc", "QL60258_point_read(0, 0, 0, &0) = 0"},  // no number: card 0
};

class MonitoredSelectorText : public ::testing::TestWithParam<SelectorText> {};

TEST_P(MonitoredSelectorText, CountsNothingWithoutATableSlotAndCrashesNothing) {
  const SelectorText& c = GetParam();
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // Every slot holds 7, so a caption showing 7 proves the typed text landed on a table slot. Only
  // "abc", read as card 0, does so.
  for (auto& count : h.global.dio_irq_count) count = 7;
  h.main().ID.user_edit(c.text);
  h.take_calls();

  h.advance(200);

  EXPECT_EQ(h.take_calls("QL60258_point_read").front(), c.first_read);
  const bool has_slot = std::string(c.text) == "abc";
  EXPECT_EQ(h.main().IRQ_cnt.caption(), has_slot ? "DIO IRQ Counter :  7" : "DIO IRQ Counter :  0");
}

INSTANTIATE_TEST_SUITE_P(MainWindowMonitor, MonitoredSelectorText,
                         ::testing::ValuesIn(kSelectorTexts), test::RowLabel{});

TEST(MainWindowErrorDisplay, ShowsAFailedCallForFiveSecondsAfterTheLatestReport) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // Start-up and first ticks settle before any fault is armed.
  h.advance(1000);

  h.backdoor().fail("QL60258_point_set", 3, sim::FaultRepeat::Once);
  h.main().OutP[0].set_value(1);
  // A failed point write shows its text at once and stores its status in last_status.
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code# 3)");
  EXPECT_EQ(h.global.last_status.load(), 3);

  // A second failure 3 s later replaces the text and restarts the 5 s count from this newer
  // report.
  h.advance(3000);
  h.backdoor().fail("QL60258_point_set", -3, sim::FaultRepeat::Once);
  h.main().OutP[1].set_value(1);
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code#-3)");

  // A successful report neither clears the text nor extends its time.
  h.main().OutP[2].set_value(1);
  // 4999 ms after the newer report the text is still up. At 5000 ms it turns to "0" and Timer2
  // stops.
  h.advance(4999);
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code#-3)");
  h.advance(1);
  EXPECT_EQ(h.main().error.caption(), "0");
  EXPECT_FALSE(h.main().Timer2.enabled());
  // The boxes keep their values although the writes failed.
  EXPECT_EQ(h.main().OutP[0].value(), 1);
}

TEST(MainWindowErrorDisplay, GoesFiveSecondsAfterTheReportAlsoWhenABoxWasOpenMeanwhile) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.advance(1000);
  h.backdoor().fail("QL60258_point_set", 3, sim::FaultRepeat::Once);
  h.main().OutP[0].user_click();
  ASSERT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 3)");
  // The report is 1 s old when the box opens, so its 5 s run out while the box is still open.
  h.advance(1000);

  // The operator keeps a box of the Timer window open for 6 s: the text's 5 s run out meanwhile.
  std::string error_while_open;
  h.messages.while_open = [&](std::string_view) {
    h.advance(6000);
    error_while_open = h.main().error.caption_now();
  };
  // A TC control value of 2 is refused with a box, and that box is where the hook waits 6 s.
  h.timer().set_tc.user_select(kTcControl);
  h.timer().text_tc_data.user_edit("2");
  h.timer().com_set_tc.user_click();

  EXPECT_THAT(h.take_messages(), ElementsAre(std::string(timer_window::kTcControlAboveOne)));
  EXPECT_EQ(error_while_open, "QL60258 Error   (Code# 3)") << "no timer ran while the box was open";
  // The clearing tick fell due inside the box and came as soon as it closed, 7 s after the report.
  EXPECT_EQ(h.main().error.caption_now(), "0");
  EXPECT_FALSE(h.main().Timer2.enabled_now());
}

TEST(MainWindowErrorDisplay, AFailingPointReadKeepsTheTextUpWhileItLasts) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // Every point read on card 1 fails from now on, so each monitor tick reports status 5 again.
  h.backdoor().fail("QL60258_point_read", 5, sim::FaultRepeat::Always, CardNo{1});

  h.advance(10'000);
  // After 10 s the text is still up, because each tick's failure renews it.
  EXPECT_EQ(h.main().error.caption(), "QL60258 Error   (Code# 5)");

  h.backdoor().clear_faults();
  // The extra 200 ms beyond 5 s leaves room past the last failing read that came before the faults
  // were cleared.
  h.advance(5200);
  EXPECT_EQ(h.main().error.caption(), "0");
}

// ---- Port modes, debounce and output points

struct PortWord {
  // Bit p of word selects output mode for port p. Entries holds the expected selector index for
  // each of the six ports.
  std::int16_t word;
  std::array<int, 6> entries;
};

std::string row_label(const PortWord& row) {
  return "Word" + test::spelled(std::to_string(row.word));
}
void PrintTo(const PortWord& row, std::ostream* out) {
  *out << row_label(row);
}

const PortWord kPortWords[] = {
    {0, {0, 0, 0, 0, 0, 0}},
    {63, {1, 1, 1, 1, 1, 1}},
    {5, {1, 0, 1, 0, 0, 0}},
    {32, {0, 0, 0, 0, 0, 1}},
    // Bits above the six ports name no port and are left out.
    {static_cast<std::int16_t>(64 + 3), {1, 1, 0, 0, 0, 0}},
    {-1, {1, 1, 1, 1, 1, 1}},
};

class Port : public ::testing::TestWithParam<PortWord> {};

TEST_P(Port, SetsSelectorsAndLabelsFromAWord) {
  const PortWord& c = GetParam();
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  // The word is applied straight to the main window, with no selector change by the user.
  h.main().port(c.word);
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(h.main().switch_[p].list_index(), c.entries[p]);
    for (int b = 0; b < 8; ++b) {
      // Box n stands for port p, bit b. Its label is the two digits "pb", so n = 17 gives "21".
      const std::size_t n = 8 * p + b;
      const std::string label = std::to_string(p) + std::to_string(b);
      EXPECT_EQ(h.main().OutP[n].caption(), (c.entries[p] ? "OUT " : "Reg ") + label);
      // Input boxes show only while their port is in input mode. Their "IN pb" caption stays the
      // same in both modes.
      EXPECT_EQ(h.main().Inp[n].visible(), c.entries[p] == 0);
      EXPECT_EQ(h.main().Inp[n].caption(), "IN " + label);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MainWindowPorts, Port, ::testing::ValuesIn(kPortWords), test::RowLabel{});

TEST(MainWindowPorts, PortWithTheWordShownWritesNothing) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.main().port(5);
  h.take_calls();

  // Applying the word that is already shown makes no call at all.
  h.main().port(5);

  EXPECT_THAT(h.take_calls(), IsEmpty());
}

TEST(MainWindowPorts, ASelectorChangeWritesTheWordOfAllSix) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.main().port(3);
  h.take_calls();

  // Word 3 marks ports 0 and 1 as output. Switching port 4 to output adds bit 4, so 3 + 16 = 19 is
  // written as one complete word.
  h.main().switch_[4].user_select(1);

  EXPECT_THAT(config_writes(h), ElementsAre(call("QL60258_config_set", "1, 19")));
  EXPECT_EQ(h.main().OutP[32].caption(), "OUT 40");
  EXPECT_FALSE(h.main().Inp[32].visible());
  EXPECT_EQ(h.sim.backdoor().inspect(1)->config, 19);
}

TEST(MainWindowPorts, ARefusedConfigurationLeavesTheLabelsFollowingTheSelectors) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.backdoor().fail("QL60258_config_set", 11, sim::FaultRepeat::Once);
  // Saved so the test can check that a refused configuration leaves last_status untouched.
  const std::int16_t status_before = h.global.last_status;

  h.main().switch_[2].user_select(1);

  // A refused configuration shows only a box. The selector and labels still show output mode for
  // port 2, while the card keeps word 0 and the error display stays at "0".
  EXPECT_THAT(h.take_messages(), ElementsAre("QL60258 Error   (Code# 11)"));
  EXPECT_EQ(h.main().switch_[2].list_index(), 1);
  EXPECT_EQ(h.main().OutP[16].caption(), "OUT 20");
  EXPECT_EQ(h.sim.backdoor().inspect(1)->config, 0);
  EXPECT_EQ(h.global.last_status.load(), status_before);
  EXPECT_EQ(h.main().error.caption(), "0");
}

TEST(MainWindowPorts, DebounceSelectionWritesThePortsCode) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.take_calls();

  // The code written is the list index, sent together with the card and the port.
  h.main().cboDebounce[3].user_select(3);  // "1 KHz"
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_debounce_time_set", "1, 3, 3")));

  h.backdoor().fail("QL60258_debounce_time_set", 4, sim::FaultRepeat::Once);
  h.main().cboDebounce[0].user_select(0);
  EXPECT_THAT(h.take_messages(), ElementsAre("QL60258 Error   (Code# 4)"));
  // Unlike a refused configuration, a refused debounce write stores its status in last_status and
  // keeps the selection the user made.
  EXPECT_EQ(h.global.last_status.load(), 4);
  EXPECT_EQ(h.main().cboDebounce[0].list_index(), 0);
}

struct OutputPoint {
  std::size_t point;
  const char* written;
};

std::string row_label(const OutputPoint& row) {
  return "Point" + std::to_string(row.point);
}
void PrintTo(const OutputPoint& row, std::ostream* out) {
  *out << row_label(row);
}

// Each point maps to port point / 8 and bit point % 8, sent with card 1. For example, 23 writes
// port 2, bit 7.
const OutputPoint kOutputPoints[] = {
    {23, "1, 2, 7"},  // "OUT 27"
    {40, "1, 5, 0"},  // "OUT 50"
    {0, "1, 0, 0"},
    {47, "1, 5, 7"},
};

class OutputBox : public ::testing::TestWithParam<OutputPoint> {};

TEST_P(OutputBox, WritesItsPointInEitherMode) {
  const OutputPoint& c = GetParam();
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.main().port(0);  // all input mode: the boxes read "Reg …" and still write
  h.take_calls();
  // The first click writes 1 and the second writes 0.
  h.main().OutP[c.point].user_click();
  h.main().OutP[c.point].user_click();
  EXPECT_THAT(h.take_calls(),
              ElementsAre(call("QL60258_point_set", std::string(c.written) + ", 1"),
                          call("QL60258_point_set", std::string(c.written) + ", 0")));
}

INSTANTIATE_TEST_SUITE_P(MainWindowPorts, OutputBox, ::testing::ValuesIn(kOutputPoints),
                         test::RowLabel{});

TEST(MainWindowPorts, InputBoxesIgnoreClicks) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.take_calls();

  // Neither a click nor a direct value change reaches an input box: its value stays 0 and no call
  // is made.
  h.main().Inp[5].user_click();
  h.main().Inp[5].user_set_value(1);

  EXPECT_EQ(h.main().Inp[5].value(), 0);
  EXPECT_THAT(h.take_calls(), IsEmpty());
}

// ---- The end of the program

struct WayOut {
  const char* way;
  void (*quit)(PanelHarness&);
};

std::string row_label(const WayOut& row) {
  return test::row_name(row.way);
}
void PrintTo(const WayOut& row, std::ostream* out) {
  *out << row_label(row);
}

// The three ways the user can quit, each driven as a user action.
const WayOut kWayOuts[] = {
    {"Quit menu entry", [](PanelHarness& h) { h.main().Quit.user_click(); }},
    {"exit button", [](PanelHarness& h) { h.main().exit.user_click(); }},
    {"close box", [](PanelHarness& h) { h.main().user_close(); }},
};

class Quit : public ::testing::TestWithParam<WayOut> {};

TEST_P(Quit, ClosesTheDriverOnceAndEnds) {
  const WayOut& c = GetParam();
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.take_calls();

  c.quit(h);

  // Every way out closes the driver exactly once and ends with exit code 0. After that, neither a
  // tick nor a click makes any further call.
  EXPECT_THAT(h.take_calls(), ElementsAre(call("QL60258_close", "")));
  EXPECT_TRUE(h.runtime.ended());
  EXPECT_EQ(h.runtime.exit_code(), 0);
  h.advance(1000);
  h.main().OutP[0].user_click();
  EXPECT_THAT(h.take_calls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(MainWindowQuit, Quit, ::testing::ValuesIn(kWayOuts), test::RowLabel{});

TEST(MainWindowMenu, ShowsTheOtherWindowsWithoutLoadingThemAgain) {
  PanelHarness h({0, 1});
  ASSERT_TRUE(h.start());
  h.take_calls();

  // Both windows were created at start-up, so showing them from the menu reads no interrupt mask
  // again.
  h.main().Interrupt.user_click();
  h.main().Timer.user_click();

  EXPECT_TRUE(h.interrupt().visible());
  EXPECT_TRUE(h.timer().visible());
  EXPECT_THAT(h.take_calls("QL60258_IRQ_mask_read"), IsEmpty());
}

}  // namespace
}  // namespace ql

// The session log through the window model with the virtual clock: the rows each kind of event
// makes, column by column, the once-a-second summary of the interrupt counters, repeated failures,
// card changes, and a log that stops writing halfway through a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/session_log_setup.h"
#include "core/status.h"
#include "simulator/status_codes.h"
#include "tests/session_log/csv_reader.h"
#include "tests/session_log/logged_panel.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_directory.h"
#include "tests/support/trace_matchers.h"

namespace ql::session_log {
namespace {

using test::LoggedPanel;
using test::LogLine;
using test::stamp;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr CardNo kCard = 1;  // start-up selects the highest card found

// A row of card 1 at time 0 of a test.
LogLine row(std::string event, std::string item, std::string old_value, std::string new_value,
            std::string detail, std::int64_t ms = 0) {
  return {stamp(ms),
          "1",
          std::move(event),
          std::move(item),
          std::move(old_value),
          std::move(new_value),
          std::move(detail)};
}

// ---- Start-up

TEST(SessionLogStartUp, WritesTheStartTheCardsFoundAndEveryWriteOfTheStartUp) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());

  std::vector<LogLine> expected = {
      {stamp(0), "", "start", "", "", "ql60258-panel test", "driver: simulated cards"},
      {stamp(0), "0", "card_found", "address", "", "D800-D8FF", "QL60258_info = 0"},
      {stamp(0), "1", "card_found", "address", "", "D900-D9FF", "QL60258_info = 0"},
  };
  for (int port = 0; port < kPortCount; ++port) {
    expected.push_back(row("debounce", "Port" + std::to_string(port) + " debounce", "", "1",
                           "QL60258_debounce_time_set = 0; 100 Hz"));
  }
  // The card's configuration was read as 0 before it is written.
  expected.push_back(
      row("port_mode", "port modes", "0x00", "0x00", "QL60258_config_set = 0; output: none"));
  // The monitor's first scan.
  expected.push_back(
      row("card_change", "selector", "", "1", "the card the main and Interrupt windows address"));
  expected.push_back(row("card_change", "card_no", "", "1", "the card the Timer window addresses"));
  for (int port = 0; port < kPortCount; ++port) {
    expected.push_back(
        row("output", "Port" + std::to_string(port), "", "0x00", "QL60258_port_set = 0"));
  }
  // The probe's "no card at this number" answers (46 of them) are no errors; reading the
  // interrupt settings and the preload writes nothing.
  EXPECT_THAT(p.rows(), ElementsAreArray(expected));
}

// ---- Inputs

TEST(SessionLogInputs, EachChangeTheMonitorSeesIsOneRowWithTheOldAndNewState) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.take_rows();

  p.cards.sim.backdoor().set_field_point(kCard, 0, 5, true);  // IN 05 goes high
  p.advance(200);                                             // the monitor's next scan
  p.cards.sim.backdoor().set_field_point(kCard, 0, 5, false);
  p.cards.sim.backdoor().set_field_point(kCard, 2, 0, true);  // IN 20 goes high
  p.advance(400);                                             // two scans, one change each

  EXPECT_THAT(p.take_rows(), ElementsAre(row("input", "IN 05", "0", "1", "", 200),
                                         row("input", "IN 05", "1", "0", "", 400),
                                         row("input", "IN 20", "0", "1", "", 400)));
}

TEST(SessionLogInputs, TheLoopbackPlugCarriesAnOutputToItsPartnerInput) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.take_rows();

  p.main().switch_[3].user_select(1);  // port 3 drives, port 0 reads it through the plug
  p.main().OutP[24].user_click();      // OUT 30
  p.advance(200);

  EXPECT_THAT(p.take_rows(),
              ElementsAre(row("port_mode", "port modes", "0x00", "0x08",
                              "QL60258_config_set = 0; output: ports 3"),
                          row("output", "OUT 30", "0", "1", "QL60258_point_set = 0"),
                          row("input", "IN 00", "0", "1", "", 200),
                          // A port in output mode reads its own latch.
                          row("input", "IN 30", "0", "1", "port in output mode", 200)));
}

// ---- Writes the operator causes, one per row of the table

struct WriteCase {
  const char* description;
  std::function<void(LoggedPanel&)> act;
  std::vector<LogLine> rows;
};

std::string row_label(const WriteCase& c) {
  return test::row_name(c.description);
}
void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << row_label(c);
}

void set_time_constant(LoggedPanel& p, const std::string& text) {
  p.timer().reload_value0.user_edit(text);
  p.timer().Cmd_set0.user_click();
}

const WriteCase kWriteCases[] = {
    {"output box",
     [](LoggedPanel& p) { p.main().OutP[23].user_click(); },
     {row("output", "OUT 27", "0", "1", "QL60258_point_set = 0")}},
    {"output box twice",
     [](LoggedPanel& p) {
       p.main().OutP[0].user_click();
       p.main().OutP[0].user_click();
     },
     {row("output", "OUT 00", "0", "1", "QL60258_point_set = 0"),
      row("output", "OUT 00", "1", "0", "QL60258_point_set = 0")}},
    {"port mode",
     [](LoggedPanel& p) { p.main().switch_[5].user_select(1); },
     {row("port_mode", "port modes", "0x00", "0x20", "QL60258_config_set = 0; output: ports 5")}},
    {"debounce",
     [](LoggedPanel& p) { p.main().cboDebounce[2].user_select(3); },
     {row("debounce", "Port2 debounce", "1", "3", "QL60258_debounce_time_set = 0; 1 KHz")}},
    {"dio mask box",
     // The box writes the TC mask again before the whole DIO mask.
     [](LoggedPanel& p) { p.interrupt().dio_in[2].user_click(); },
     {row("irq_mask", "TC mask", "0x00", "0x00", "QL60258_IRQ_mask_set = 0"),
      row("irq_mask", "DIO mask", "0x00", "0x04", "QL60258_IRQ_mask_set = 0")}},
    {"polarity box",
     [](LoggedPanel& p) { p.interrupt().pol_1[1].user_click(); },
     {row("irq_polarity", "DIO polarity", "0x00", "0x02", "QL60258_IRQ_polarity_set = 0")}},
    {"tc mask box",
     [](LoggedPanel& p) { p.interrupt().tc1.user_click(); },
     {row("irq_mask", "TC mask", "0x00", "0x01", "QL60258_IRQ_mask_set = 0")}},
    {"enable and disable the interrupt",
     [](LoggedPanel& p) {
       p.interrupt().enable_irq.user_click();
       p.interrupt().enable_irq.user_click();
     },
     {row("irq_link", "IRQ", "", "irq_service", "QL60258_IRQ_process_link = 0"),
      row("irq_enable", "IRQ enable", "", "1", "QL60258_IRQ_enable = 0"),
      row("irq_enable", "IRQ enable", "1", "0", "QL60258_IRQ_disable = 0")}},
    {"time constant",
     [](LoggedPanel& p) { set_time_constant(p, "4294967295"); },
     {row("timer_set", "PRELOAD", "0", "4294967295", "QL60258_timer_set = 0")}},
    {"start and stop",
     [](LoggedPanel& p) {
       p.timer().start_tc.user_click();
       p.timer().stop_tc.user_click();
     },
     {row("timer_start", "timer", "", "running", "QL60258_timer_start = 0"),
      row("timer_stop", "timer", "", "stopped", "QL60258_timer_stop = 0")}},
    {"clear",
     [](LoggedPanel& p) {
       set_time_constant(p, "70000");
       p.timer().clear.user_click();
     },
     {row("timer_set", "PRELOAD", "0", "70000", "QL60258_timer_set = 0"),
      row("timer_stop", "timer", "", "stopped", "QL60258_timer_stop = 0"),
      row("timer_set", "PRELOAD", "70000", "0", "QL60258_timer_set = 0")}},
    {"tc control register",
     [](LoggedPanel& p) {
       p.timer().text_tc_data.user_edit("1");
       p.timer().com_set_tc.user_click();
     },
     {row("tc_set", "TC_CONTROL", "", "1", "QL60258_TC_set = 0")}},
    {"tc control register after reading it",
     [](LoggedPanel& p) {
       p.timer().com_read_tc.user_click();
       p.timer().text_tc_data.user_edit("1");
       p.timer().com_set_tc.user_click();
     },
     {row("tc_set", "TC_CONTROL", "0", "1", "QL60258_TC_set = 0")}},
    {"timer register",
     // The running count has no old value worth telling.
     [](LoggedPanel& p) {
       p.timer().set_tc.user_select(kTcTimer);
       p.timer().com_read_tc.user_click();
       p.timer().text_tc_data.user_edit("1000");
       p.timer().com_set_tc.user_click();
     },
     {row("tc_set", "TIMER", "", "1000", "QL60258_TC_set = 0")}},
    {"refused output",
     [](LoggedPanel& p) {
       p.cards.sim.backdoor().fail("QL60258_point_set", 5);
       p.main().OutP[40].user_click();
     },
     {row("output", "OUT 50", "0", "1", "QL60258_point_set = 5"),
      row("error", "QL60258_point_set", "", "5", "QL60258 Error   (Code# 5)")}},
    {"refused output keeps the old value",
     [](LoggedPanel& p) {
       p.cards.sim.backdoor().fail("QL60258_point_set", 5);
       p.main().OutP[40].user_click();
       p.main().OutP[40].user_click();
     },
     {row("output", "OUT 50", "0", "1", "QL60258_point_set = 5"),
      row("error", "QL60258_point_set", "", "5", "QL60258 Error   (Code# 5)"),
      row("output", "OUT 50", "0", "0", "QL60258_point_set = 0")}},
};

class SessionLogWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SessionLogWrite, IsOneRowWithTheRoutineAndItsStatus) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.take_rows();
  GetParam().act(p);
  EXPECT_THAT(p.take_rows(), ElementsAreArray(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(SessionLog, SessionLogWrite, ::testing::ValuesIn(kWriteCases),
                         test::RowLabel{});

// ---- The once-a-second summary of the interrupt counters

TEST(SessionLogSummary, CountsTheTimerInterruptsOnceASecondWithTheirRate) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  // A terminal count every 100 ms, each one a TC interrupt.
  set_time_constant(p, "99999");
  p.interrupt().tc1.user_click();
  p.interrupt().enable_irq.user_click();
  p.timer().start_tc.user_click();

  p.advance(3100);
  p.timer().stop_tc.user_click();
  p.advance(2000);  // a counter that stands still makes no row

  const std::string every_second = "+10 in 1.0 s (10.0/s)";
  EXPECT_THAT(p.rows("tc_irq"),
              ElementsAre(row("tc_irq", "tc_irq_count", "0", "10", every_second, 1000),
                          row("tc_irq", "tc_irq_count", "10", "20", every_second, 2000),
                          row("tc_irq", "tc_irq_count", "20", "30", every_second, 3000),
                          row("tc_irq", "tc_irq_count", "30", "31", "+1 in 1.0 s (1.0/s)", 4000)));
  EXPECT_THAT(p.rows("dio_irq"), IsEmpty());
}

TEST(SessionLogSummary, TheEndSumsUpWhatMovedSinceTheLastSummary) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  set_time_constant(p, "99999");
  p.interrupt().tc1.user_click();
  p.interrupt().enable_irq.user_click();
  p.timer().start_tc.user_click();
  p.advance(1450);  // the summary at 1000 ms, then 4 more terminal counts

  p.log->end(0);

  EXPECT_THAT(p.rows("tc_irq"),
              ElementsAre(row("tc_irq", "tc_irq_count", "0", "10", "+10 in 1.0 s (10.0/s)", 1000),
                          row("tc_irq", "tc_irq_count", "10", "14", "+4 in 0.5 s (8.9/s)", 1450)));
  EXPECT_EQ(p.rows().back().event, "end");
}

TEST(SessionLogSummary, CountsTheInputInterruptsOfACardNobodyIsLookingAt) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  // Card 1 interrupts on each rising edge of IN 00; then the operator turns to card 0, leaving
  // card 1's interrupt enabled.
  p.interrupt().dio_in[0].user_click();
  p.interrupt().enable_irq.user_click();
  p.main().ID.user_pick(0);

  const auto pulses = [&](int count) {
    for (int i = 0; i < count; ++i) {
      p.cards.sim.backdoor().set_field_point(kCard, 0, 0, true);
      p.advance(50);
      p.cards.sim.backdoor().set_field_point(kCard, 0, 0, false);
      p.advance(50);
    }
  };
  pulses(5);        // 0 to 500 ms
  p.advance(1700);  // to 2200 ms: quiet
  pulses(3);        // to 2500 ms
  p.advance(1000);

  EXPECT_THAT(p.rows("dio_irq"),
              ElementsAre(row("dio_irq", "dio_irq_count", "0", "5", "+5 in 1.0 s (5.0/s)", 1000),
                          row("dio_irq", "dio_irq_count", "5", "8", "+3 in 1.0 s (3.0/s)", 3000)));
}

// ---- Failures

TEST(SessionLogErrors, AFailureThatRepeatsIsOneRowAndThenOneSummaryASecond) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  // Every point the monitor reads (48 every 200 ms) fails from now on.
  p.cards.sim.backdoor().fail("QL60258_point_read", 7, sim::FaultRepeat::Always, kCard);
  p.advance(2100);
  p.cards.sim.backdoor().clear_faults();
  p.advance(2000);

  const std::string text = "QL60258 Error   (Code# 7)";
  // At 1000 ms: 47 more at 200 ms, 48 at each of 400, 600 and 800 ms, and the first at 1000 ms,
  // which brings the summary. At 2000 ms: the other 47 at 1000 ms, 4 x 48 and the first at 2000.
  // At 3000 ms the other 47 at 2000 ms; then no more.
  EXPECT_THAT(p.rows("error"), ElementsAre(row("error", "QL60258_point_read", "", "7", text, 200),
                                           row("error", "QL60258_point_read", "", "7",
                                               text + "; 192 more times in the last 0.8 s", 1000),
                                           row("error", "QL60258_point_read", "", "7",
                                               text + "; 240 more times in the last 1.0 s", 2000),
                                           row("error", "QL60258_point_read", "", "7",
                                               text + "; 47 more times in the last 1.0 s", 3000)));
}

TEST(SessionLogErrors, ASelectorNumberBeyondACardNumberFailsOnCardMinusOne) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.main().ID.user_edit("70000");  // no 16-bit number: the windows address card -1
  p.advance(1000);

  const std::string status = std::to_string(sim::kNoSuchCard);
  const std::string text = error_text(to_status(sim::kNoSuchCard));
  const auto on_card = [](LogLine line) {
    line.card = "-1";
    return line;
  };
  // The monitor's reads and the Interrupt window's refresh (two status words every 200 ms) fail;
  // the summaries of their repeats keep the card they failed on.
  EXPECT_THAT(p.rows("error"),
              ElementsAre(on_card(row("error", "QL60258_point_read", "", status, text, 200)),
                          on_card(row("error", "QL60258_IRQ_status_read", "", status, text, 200)),
                          on_card(row("error", "QL60258_point_read", "", status,
                                      text + "; 192 more times in the last 0.8 s", 1000)),
                          on_card(row("error", "QL60258_IRQ_status_read", "", status,
                                      text + "; 7 more times in the last 0.8 s", 1000))));
}

// ---- Card changes

TEST(SessionLogCards, PickingACardMovesTheMonitorAndTheTimerWindow) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.take_rows();
  p.main().ID.user_pick(0);
  p.advance(200);

  // The Timer window's next tick (100 ms) is the first call after card_no changed; the monitor's
  // next scan (200 ms) the first on the new card.
  EXPECT_THAT(
      p.rows("card_change"),
      ElementsAre(row("card_change", "selector", "", "1",
                      "the card the main and Interrupt windows address"),
                  row("card_change", "card_no", "", "1", "the card the Timer window addresses"),
                  LogLine{stamp(100), "0", "card_change", "card_no", "1", "0",
                          "the card the Timer window addresses"},
                  LogLine{stamp(200), "0", "card_change", "selector", "1", "0",
                          "the card the main and Interrupt windows address"}));
}

TEST(SessionLogCards, TypingACardNumberMovesOnlyTheMonitor) {
  LoggedPanel p;
  ASSERT_TRUE(p.start());
  p.main().ID.user_edit("0");
  p.advance(1000);

  const std::vector<LogLine> changes = p.rows("card_change");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes.back(), (LogLine{stamp(200), "0", "card_change", "selector", "1", "0",
                                     "the card the main and Interrupt windows address"}));
}

// ---- A log that cannot be written any more

TEST(SessionLogStops, AWriteThatFailsHalfwaySaysSoOnceAndThePanelRunsOn) {
  LoggedPanel p;
  int shown = 0;
  p.log->on_failure([&](const WriteFailure& failure) {
    ++shown;
    app::show_in_error_display(p.main(), failure);
  });
  ASSERT_TRUE(p.start());
  const std::size_t written = p.store->lines().size();
  p.store->refuse_from(written + 2);  // two more rows, then the disk is full

  ::testing::internal::CaptureStderr();
  p.main().chkAuto.user_click();  // the walk writes an output every 450 ms
  p.advance(3000);
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(said,
            "ql60258-panel: cannot write the test log: the test disk is full; the panel runs on "
            "without a session log\n");
  EXPECT_EQ(shown, 1);
  // Until the next error report replaces it: the display's own 5 s clearing is off for it.
  EXPECT_EQ(p.main().error.caption_now(), "Session log stopped: the test disk is full");
  EXPECT_FALSE(p.main().Timer2.enabled_now());
  EXPECT_TRUE(p.log->failed());
  EXPECT_EQ(p.store->lines().size(), written + 2);
  EXPECT_THAT(p.messages.prompts, IsEmpty());

  // The panel goes on as before: the walk writes, the monitor reads.
  p.cards.trace.clear();
  p.advance(1000);
  EXPECT_FALSE(p.assembly.runtime().ended());
  EXPECT_EQ(p.cards.trace.count_for("QL60258_point_read"), 5u * kPointCount);
  EXPECT_GE(p.cards.trace.count_for("QL60258_point_set"), 4u);
  EXPECT_EQ(p.store->lines().size(), written + 2);

  // The end says nothing more.
  ::testing::internal::CaptureStderr();
  p.log->end(0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown, 1);
}

// ---- A log file that exists

TEST(SessionLogFile, IsAppendedToWithoutASecondHeader) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "night.csv";
  const std::string earlier = std::string(kHeader) +
                              "\r\n2026-12-12T22:00:00.000+01:00,,start,,,ql60258-panel 1.0.0,"
                              "driver: libQL60258.so\r\n";
  {
    std::ofstream out(file, std::ios::binary);
    out << earlier;
  }
  {
    LoggedPanel p(file);
    ASSERT_TRUE(p.start());
    p.advance(200);
    p.log->end(0);
  }

  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(text.substr(0, earlier.size()), earlier);
  const auto records = test::parse_csv(text);
  ASSERT_TRUE(records.has_value()) << text;
  const auto headers = std::count_if(records->begin(), records->end(),
                                     [](const test::CsvRecord& r) { return r[0] == "timestamp"; });
  EXPECT_EQ(headers, 1);
  // The earlier run's start, this run's start (18 start-up rows in all), its end.
  ASSERT_EQ(records->size(), 1u + 1u + 18u + 1u);
  EXPECT_EQ((*records)[2], (test::CsvRecord{stamp(0), "", "start", "", "", "ql60258-panel test",
                                            "driver: simulated cards"}));
  EXPECT_EQ(records->back(),
            (test::CsvRecord{stamp(200), "", "end", "", "", "0", "exit status 0"}));
  for (const test::CsvRecord& record : *records) EXPECT_EQ(record.size(), 7u);
}

}  // namespace
}  // namespace ql::session_log

// The session log's driver decorator: every call passes through unchanged, and calls from another
// thread (the interrupt routine's) are told only when they fail, summed up by the next summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/call_trace.h"
#include "driver/trace_sink.h"
#include "session_log/session_log.h"
#include "tests/driver/recording_fake_driver.h"
#include "tests/driver/routine_calls.h"
#include "tests/session_log/csv_reader.h"
#include "tests/session_log/memory_row_sink.h"
#include "tests/support/fixed_status_driver.h"
#include "tests/support/row_names.h"

namespace ql::session_log {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr WallTime kNoon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + 12h;

// A clock the test moves by hand.
class HandClock final : public LogClock {
 public:
  std::chrono::milliseconds steady() override { return elapsed; }
  WallTime wall() override { return kNoon + elapsed; }
  std::chrono::minutes utc_offset(WallTime) const override { return 0min; }
  std::chrono::milliseconds elapsed{0};
};

std::vector<test::CsvRecord> records_of(const test::RowStore& store) {
  std::vector<test::CsvRecord> records;
  for (const std::string& line : store.lines()) {
    const auto parsed = test::parse_csv(line);
    EXPECT_TRUE(parsed && parsed->size() == 1) << line;
    if (parsed && parsed->size() == 1) records.push_back(parsed->front());
  }
  return records;
}

// Routine i of the interface, through the log in front of a traced fake.
class LoggedRoutine : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LoggedRoutine, PassesTheCallOnUnchanged) {
  const std::vector<test::TraceCase> cases = test::every_routine();
  ASSERT_EQ(cases.size(), kRoutineNames.size());
  const test::TraceCase& c = cases[GetParam()];

  test::RecordingFakeDriver fake;
  MemoryTraceSink trace;
  TracingDriver traced(fake, trace);
  HandClock clock;
  auto log =
      SessionLog::over(std::make_unique<test::MemoryRowSink>(std::make_shared<test::RowStore>()),
                       traced, {"ql60258-panel", "test", "fake"}, clock);
  ASSERT_TRUE(log.ok());
  fake.answer_with(c.status, c.fill);

  EXPECT_EQ(c.call((*log)->driver()), c.status);
  // The call beneath the log is the very call made above it, out-cells filled on the way back.
  EXPECT_THAT(trace.lines(), ElementsAre(c.line));
  EXPECT_THAT(fake.received(), ElementsAre(c.received));
}

INSTANTIATE_TEST_SUITE_P(LoggingDriver, LoggedRoutine,
                         ::testing::Range(std::size_t{0}, kRoutineNames.size()),
                         [](const auto& row) { return test::row_name(kRoutineNames[row.param]); });

TEST(LoggingDriver, FailuresOnTheInterruptThreadAreSummedUpByTheNextSummary) {
  test::FixedStatusDriver failing(9);
  HandClock clock;
  const auto store = std::make_shared<test::RowStore>();
  Global shared{};
  auto opened = SessionLog::over(std::make_unique<test::MemoryRowSink>(store), failing,
                                 {"ql60258-panel", "test", "failing"}, clock, shared);
  ASSERT_TRUE(opened.ok());
  SessionLog& log = **opened;

  // The interrupt routine's reads fail on their own thread while the panel's calls fail on this
  // one; those of the other thread make no row of their own.
  constexpr int kInterruptReads = 300;
  constexpr int kPanelReads = 100;
  std::int16_t value = 0;
  std::thread interrupt_thread([&] {
    for (int n = 0; n < kInterruptReads; ++n) {
      std::int16_t word = 0;
      log.driver().QL60258_IRQ_status_read(3, kStatusDio, &word);
    }
  });
  for (int n = 0; n < kPanelReads; ++n) log.driver().QL60258_port_read(4, 0, &value);
  interrupt_thread.join();
  log.drain();
  const std::size_t before_summary = store->lines().size();

  clock.elapsed = 1000ms;
  log.driver().QL60258_port_read(4, 0, &value);
  log.drain();

  const std::vector<test::CsvRecord> records = records_of(*store);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(before_summary, 2u);  // the start row and the panel's first failure
  EXPECT_EQ(records[1],
            (test::CsvRecord{"2026-12-13T12:00:00.000+00:00", "4", "error", "QL60258_port_read", "",
                             "9", "QL60258 Error   (Code# 9)"}));
  const test::CsvRecord& interrupt_row = records[2];
  EXPECT_EQ(interrupt_row,
            (test::CsvRecord{"2026-12-13T12:00:01.000+00:00", "3", "error",
                             "QL60258_IRQ_status_read", "", "9",
                             "QL60258 Error   (Code# 9); " + std::to_string(kInterruptReads) +
                                 " failed calls of the interrupt routine in the last 1.0 s"}));
  // Then the repeats of the panel's own failure, the last of them the one that brought the summary.
  EXPECT_EQ(
      records[3],
      (test::CsvRecord{"2026-12-13T12:00:01.000+00:00", "4", "error", "QL60258_port_read", "", "9",
                       "QL60258 Error   (Code# 9); " + std::to_string(kPanelReads) +
                           " more times in the last 1.0 s"}));
}

}  // namespace
}  // namespace ql::session_log

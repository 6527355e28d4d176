// The built program with --log: a run on simulated cards leaves a CSV file with the header, the
// start, what the panel did and the end; a second run appends to it; a log that cannot be written
// is said on stderr and the panel runs without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/session_log/csv_reader.h"
#include "tests/support/program_process.h"

namespace ql::app {
namespace {

using test::CsvRecord;
using test::Ending;
using test::kGenerousBound;
using test::ProgramProcess;
using ::testing::HasSubstr;

const CsvRecord kHeader = {"timestamp", "card",      "event", "point or register",
                           "old value", "new value", "detail"};

std::string file_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::size_t count_event(const std::vector<CsvRecord>& records, const std::string& event) {
  return static_cast<std::size_t>(
      std::count_if(records.begin(), records.end(),
                    [&](const CsvRecord& r) { return r.size() > 2 && r[2] == event; }));
}

// Runs the program until `ready` holds (and at least a second), then stops it as a service
// manager would.
Ending run_until(const QStringList& arguments, const std::function<bool()>& ready) {
  ProgramProcess program(QString::fromUtf8(QL_PANEL_PROGRAM), arguments);
  if (!program.started()) return {};
  QElapsedTimer running;
  running.start();
  while (program.running() && running.elapsed() < kGenerousBound.count() &&
         (running.elapsed() < 1000 || !ready())) {
    QThread::msleep(20);
  }
  if (program.running()) ::kill(static_cast<pid_t>(program.pid()), SIGTERM);
  return program.wait_for_end();
}

// The monitor has scanned once: its card is in the log.
bool monitoring(const QString& log) {
  return file_text(log).find(",card_change,selector,") != std::string::npos;
}

TEST(SessionLogProgram, ARunOnSimulatedCardsLeavesACsvFileWithTheHeaderTheStartAndTheEnd) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString log = folder.filePath("bench night.csv");

  const Ending ending = run_until({"--simulate", "--log", log}, [&] { return monitoring(log); });
  ASSERT_TRUE(ending.ended_by_itself);
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_EQ(ending.err.find("session log"), std::string::npos) << ending.err;

  const std::string text = file_text(log);
  const auto records = test::parse_csv(text);
  ASSERT_TRUE(records.has_value()) << text;
  ASSERT_GE(records->size(), 5u) << text;
  EXPECT_EQ(records->front(), kHeader);
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  for (std::size_t i = 1; i < records->size(); ++i) {
    const CsvRecord& r = (*records)[i];
    ASSERT_EQ(r.size(), 7u) << "row " << i;
    EXPECT_TRUE(std::regex_match(r[0], stamp)) << r[0];
  }
  const CsvRecord& start = (*records)[1];
  EXPECT_EQ(start[2], "start");
  EXPECT_EQ(start[5], "ql60258-panel " QL_PANEL_VERSION);
  EXPECT_EQ(start[6], "driver: simulated cards 0, 1");
  EXPECT_EQ(count_event(*records, "card_found"), 2u);
  const CsvRecord& end = records->back();
  EXPECT_EQ(end[2], "end");
  EXPECT_EQ(end[5], "0");
}

TEST(SessionLogProgram, ASecondRunAppendsToTheSameFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString log = folder.filePath("log.csv");
  for (int run = 0; run < 2; ++run) {
    const std::size_t starts_before =
        count_event(test::parse_csv(file_text(log)).value_or(std::vector<CsvRecord>{}), "start");
    const Ending ending = run_until({"--simulate=3", "--log", log}, [&] {
      const auto records = test::parse_csv(file_text(log));
      return records && count_event(*records, "card_change") >= 2 * (starts_before + 1);
    });
    ASSERT_EQ(ending.exit_code, 0) << ending.err;
  }
  const auto records = test::parse_csv(file_text(log));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(std::count(records->begin(), records->end(), kHeader), 1);
  EXPECT_EQ(count_event(*records, "start"), 2u);
  EXPECT_EQ(count_event(*records, "end"), 2u);
}

// Logs that cannot be opened or written: the panel says so on stderr and runs without one.
class UnwritableLog : public ::testing::TestWithParam<const char*> {};

TEST_P(UnwritableLog, IsSaidOnStderrAndThePanelRunsWithoutIt) {
  const std::string log = GetParam();
  if (log == "/dev/full" && !std::filesystem::exists(log)) GTEST_SKIP() << "no /dev/full here";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString trace = folder.filePath("calls.txt");

  const Ending ending =
      run_until({"--simulate", "--log", QString::fromStdString(log), "--trace", trace},
                [&] { return file_text(trace).find("QL60258_port_set") != std::string::npos; });
  ASSERT_TRUE(ending.ended_by_itself);
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_THAT(ending.err, HasSubstr("ql60258-panel: cannot "));
  EXPECT_THAT(ending.err, HasSubstr("\"" + log + "\""));
  EXPECT_THAT(ending.err, HasSubstr("; the panel runs without a session log"));
  // It ran: start-up wrote the ports, and the driver was closed at the end.
  EXPECT_THAT(file_text(trace), HasSubstr("QL60258_close() = 0"));
}

INSTANTIATE_TEST_SUITE_P(SessionLogProgram, UnwritableLog,
                         ::testing::Values("/nonexistent/folder/log.csv", "/dev/full"),
                         [](const auto& row) {
                           return std::string(row.param) == "/dev/full" ? "FullDisk"
                                                                        : "MissingFolder";
                         });

}  // namespace
}  // namespace ql::app

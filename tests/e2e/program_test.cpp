// The built program, started as a process: a run on simulated cards that a signal ends the
// regular way, a missing driver library, and the command lines that only print.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "driver/card_driver.h"
#include "tests/support/program_process.h"
#include "tests/support/row_names.h"
#include "tests/support/trace_matchers.h"

namespace ql::app {
namespace {

using test::Ending;
using test::kGenerousBound;
using test::ProgramProcess;

const QString kPanel = QStringLiteral(QL_PANEL_PROGRAM);

constexpr std::size_t kProbedCards = kHighestCardNo + 1;
constexpr std::size_t kPoints = kPointCount;

std::vector<std::string> lines_of(const QString& path) {
  QFile file(path);
  std::vector<std::string> lines;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  return lines;
}

std::size_t calls_to(const std::vector<std::string>& lines, const std::string& routine) {
  return test::lines_matching(lines, test::CallTo(routine)).size();
}

std::string describe(const Ending& ending) {
  return "exit code " + std::to_string(ending.exit_code) + (ending.normal_exit ? "" : " (signal)") +
         "\nstdout:\n" + ending.out + "\nstderr:\n" + ending.err;
}

// A run on simulated cards, traced to a file, ended by a signal as a terminal's Ctrl+C or a
// service manager's stop would end it: the program quits the regular way, closing the driver.
class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsASimulatedRunTheRegularWay) {
  const int stop_signal = GetParam();
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString trace = directory.filePath("calls.txt");

  ProgramProcess program(kPanel, {"--simulate", "--trace", trace});
  ASSERT_TRUE(program.started());

  // Let it run about a second, and at least until the input monitor has scanned the card once
  // after start-up (the program then listens for the signal).
  QElapsedTimer running;
  running.start();
  const auto monitoring = [&] { return calls_to(lines_of(trace), "QL60258_point_read") > kPoints; };
  while (program.running() && running.elapsed() < kGenerousBound.count() &&
         (running.elapsed() < 1000 || !monitoring())) {
    QThread::msleep(20);
  }
  ASSERT_TRUE(program.running()) << describe(program.wait_for_end());
  ASSERT_TRUE(monitoring()) << "no monitor scan in the trace";

  ASSERT_TRUE(program.signal(stop_signal));
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.ended_by_itself) << "killed after " << kGenerousBound.count() << " ms";
  EXPECT_TRUE(ending.normal_exit) << describe(ending);
  EXPECT_EQ(ending.exit_code, 0) << describe(ending);

  const std::vector<std::string> lines = lines_of(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "QL60258_initial() = 0");
  EXPECT_EQ(lines.back(), "QL60258_close() = 0");
  EXPECT_EQ(calls_to(lines, "QL60258_close"), 1u);
  // Start-up probes every card number; the monitor then keeps reading the 48 points.
  EXPECT_GE(calls_to(lines, "QL60258_info"), kProbedCards);
  EXPECT_GT(calls_to(lines, "QL60258_point_read"), kPoints);
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, StopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& row) {
                           return row.param == SIGTERM ? std::string("Sigterm")
                                                       : std::string("Sigint");
                         });

// What the panel runs on, written to stderr once as a line of its own at start-up (the main
// window's status strip shows the same line).
struct DriverLine {
  const char* name;
  QStringList arguments;
  QProcessEnvironment environment;
  QString working_directory;
  std::string line;
};

std::string row_label(const DriverLine& row) {
  return test::row_name(row.name);
}
void PrintTo(const DriverLine& row, std::ostream* out) {
  *out << row_label(row);
}

const QFileInfo kSimulatedLibrary(QString::fromUtf8(QL_TEST_SIMULATED_VENDOR_LIBRARY));

QProcessEnvironment library_search_in(const QString& folder) {
  QProcessEnvironment environment;
  environment.insert("LD_LIBRARY_PATH", folder);
  return environment;
}

const DriverLine kDriverLines[] = {
    {"simulated default cards",
     {"--simulate"},
     {},
     {},
     "Simulated cards: 0, 1 (no hardware is driven)"},
    {"simulated card list",
     {"--simulate=7,3"},
     {},
     {},
     "Simulated cards: 3, 7 (no hardware is driven)"},
    {"library by relative path",
     {"--driver", kSimulatedLibrary.dir().dirName() + "/../" + kSimulatedLibrary.dir().dirName() +
                      "/" + kSimulatedLibrary.fileName()},
     {},
     kSimulatedLibrary.dir().absolutePath() + "/..",
     "Driver: " + kSimulatedLibrary.absoluteFilePath().toStdString()},
    {"library found by the system's search",
     {},
     library_search_in(kSimulatedLibrary.absolutePath()),
     {},
     "Driver: " + kSimulatedLibrary.absoluteFilePath().toStdString()},
};

class DriverLineAtStartUp : public ::testing::TestWithParam<DriverLine> {};

TEST_P(DriverLineAtStartUp, IsWrittenToStderr) {
  const DriverLine& c = GetParam();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(c.environment);
  ProgramProcess program(kPanel, c.arguments, environment, kGenerousBound, c.working_directory);
  ASSERT_TRUE(program.started());
  program.wait_for_error_output(c.line + "\n");
  const std::string err = program.error_output();
  std::vector<std::string> lines;
  for (const QString& line : QString::fromStdString(err).split('\n')) {
    lines.push_back(line.toStdString());
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << err;
  // It runs on that driver.
  ASSERT_TRUE(program.running()) << describe(program.wait_for_end());
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, DriverLineAtStartUp, ::testing::ValuesIn(kDriverLines),
                         test::RowLabel{});

TEST(ProgramRun, AMissingDriverLibraryEndsWithAnErrorThatShowsTheWayOut) {
  const QString missing = "/nonexistent/libQL60258.so";
  ProgramProcess program(kPanel, {"--driver", missing});
  ASSERT_TRUE(program.started());
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.ended_by_itself) << "killed after " << kGenerousBound.count() << " ms";
  EXPECT_TRUE(ending.normal_exit) << describe(ending);
  EXPECT_NE(ending.exit_code, 0) << describe(ending);
  EXPECT_NE(ending.err.find(missing.toStdString()), std::string::npos) << ending.err;
  EXPECT_NE(ending.err.find("--simulate"), std::string::npos) << ending.err;
}

// Command lines that print and end at once, without a window: help and version on stdout with
// status 0, a usage error on stderr with another status.
struct PrintingCommandLine {
  QStringList arguments;
  bool success;
  std::string mentions;
};

std::string row_label(const PrintingCommandLine& row) {
  return test::row_name(row.arguments.join(QLatin1Char(' ')).toStdString());
}
void PrintTo(const PrintingCommandLine& row, std::ostream* out) {
  *out << row_label(row);
}

const PrintingCommandLine kPrintingCommandLines[] = {
    {{"--version"}, true, "ql60258-panel " QL_PANEL_VERSION},
    {{"--help"}, true, "--simulate"},
    {{"--bogus"}, false, "bogus"},
    {{"--simulate=48"}, false, "'48'"},
    {{"--simulate", "--driver", "lib.so"}, false, "cannot be used together"},
    {{"--sim-fail=QL60258_close:1"}, false, "add --simulate"},
    {{"stray"}, false, "unexpected argument 'stray'"},
};

class CommandLineThatPrints : public ::testing::TestWithParam<PrintingCommandLine> {};

TEST_P(CommandLineThatPrints, PrintsAndEnds) {
  const PrintingCommandLine& c = GetParam();
  ProgramProcess program(kPanel, c.arguments);
  ASSERT_TRUE(program.started());
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.ended_by_itself) << "killed after " << kGenerousBound.count() << " ms";
  ASSERT_TRUE(ending.normal_exit) << describe(ending);
  if (c.success) {
    EXPECT_EQ(ending.exit_code, 0) << describe(ending);
    EXPECT_NE(ending.out.find(c.mentions), std::string::npos) << describe(ending);
  } else {
    EXPECT_NE(ending.exit_code, 0) << describe(ending);
    EXPECT_NE(ending.err.find(c.mentions), std::string::npos) << describe(ending);
    EXPECT_EQ(ending.out, "") << describe(ending);
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, CommandLineThatPrints,
                         ::testing::ValuesIn(kPrintingCommandLines), test::RowLabel{});

}  // namespace
}  // namespace ql::app

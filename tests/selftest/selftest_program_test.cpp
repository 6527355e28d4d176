// The built ql60258-selftest as a separate process on real time: simulated cards with their
// delivery thread, the simulated cards as a vendor library, the JUnit file, exit statuses and
// Ctrl+C.
#include <gtest/gtest.h>

#include <signal.h>
#include <QByteArray>
#include <QProcessEnvironment>
#include <QXmlStreamReader>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_process.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_directory.h"

namespace ql::selftest {
namespace {

using test::Ending;
using test::ProgramProcess;

const QString kSelftest = QStringLiteral(QL_SELFTEST_PROGRAM);

// Far beyond what a run needs, even under a sanitizer on a busy machine: only there so that a
// hanging program fails the test instead of stalling the suite.
constexpr std::chrono::milliseconds kSelftestBound = std::chrono::seconds(180);

// The self-test started with `arguments`, in the test's own environment unless one is given.
class Selftest : public ProgramProcess {
 public:
  explicit Selftest(const QStringList& arguments, const QProcessEnvironment& environment =
                                                      QProcessEnvironment::systemEnvironment())
      : ProgramProcess(kSelftest, arguments, environment, kSelftestBound) {}
};

Ending run(const QStringList& arguments) {
  Selftest program(arguments);
  return program.wait_for_end();
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct JunitCounts {
  int tests = -1;
  int failures = -1;
  int skipped = -1;
  int suites = 0;
  int cases = 0;
  std::vector<std::string> failure_messages;
  std::string error;
};

JunitCounts read_junit(const std::string& xml) {
  JunitCounts counts;
  QXmlStreamReader reader(QByteArray::fromStdString(xml));
  while (!reader.atEnd()) {
    reader.readNext();
    if (!reader.isStartElement()) continue;
    const auto attribute = [&](const char* name) {
      return reader.attributes().value(QString::fromLatin1(name)).toInt();
    };
    if (reader.name() == QLatin1String("testsuites")) {
      counts.tests = attribute("tests");
      counts.failures = attribute("failures");
      counts.skipped = attribute("skipped");
    } else if (reader.name() == QLatin1String("testsuite")) {
      ++counts.suites;
    } else if (reader.name() == QLatin1String("testcase")) {
      ++counts.cases;
    } else if (reader.name() == QLatin1String("failure")) {
      counts.failure_messages.push_back(
          reader.attributes().value(QLatin1String("message")).toString().toStdString());
    }
  }
  if (reader.hasError()) counts.error = reader.errorString().toStdString();
  return counts;
}

// "20 checks: 19 passed, 1 failed, 0 skipped, in 3.1 s" from the console's summary.
struct SummaryLine {
  int checks = -1;
  int passed = -1;
  int failed = -1;
  int skipped = -1;
};

SummaryLine summary_line(const std::string& out) {
  const std::regex pattern(R"((\d+) checks: (\d+) passed, (\d+) failed, (\d+) skipped, in)");
  std::smatch match;
  SummaryLine line;
  if (std::regex_search(out, match, pattern)) {
    line = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
  }
  return line;
}

TEST(SelftestProgram, GoodSimulatedCardsPassOnRealTimeAndTheJunitFileHasTheSummarysCounts) {
  test::TempDirectory folder;
  const auto junit = folder.path() / "results.xml";
  const Ending ending = run({"--simulate", "--junit", QString::fromStdString(junit.string())});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.out << ending.err;
  EXPECT_NE(ending.out.find("Every check passed."), std::string::npos) << ending.out;

  const SummaryLine line = summary_line(ending.out);
  EXPECT_EQ(line.checks, 20);
  EXPECT_EQ(line.passed, 20);
  const JunitCounts counts = read_junit(file_text(junit));
  ASSERT_EQ(counts.error, "");
  EXPECT_EQ(counts.tests, line.checks);
  EXPECT_EQ(counts.failures, line.failed);
  EXPECT_EQ(counts.skipped, line.skipped);
  EXPECT_EQ(counts.suites, 2);
  EXPECT_EQ(counts.cases, 20);
}

// A trace on a full disk does not change the verdict, but the run says the trace is cut short.
TEST(SelftestProgram, ATraceFileThatCannotBeWrittenIsSaid) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const Ending ending = run({"--simulate=0", "--quick", "--trace", "/dev/full"});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.out << ending.err;
  EXPECT_NE(ending.err.find("ql60258-selftest: cannot write the trace file \"/dev/full\": No "
                            "space left on device; the trace stops there\n"),
            std::string::npos)
      << ending.err;
}

TEST(SelftestProgram, ADefectiveCardFailsWithItsDiagnosisInTheReportAndTheJunitFile) {
  test::TempDirectory folder;
  const auto junit = folder.path() / "results.xml";
  const Ending ending = run({"--simulate=3", "--sim-defect=bridge-and:3:OUT41,OUT42", "--quick",
                             "--junit=" + QString::fromStdString(junit.string())});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 1) << ending.out << ending.err;
  EXPECT_NE(ending.out.find("ports 1-4       FAILED   OUT 41 bridged with OUT 42 (wired-AND)"),
            std::string::npos)
      << ending.out;
  const SummaryLine line = summary_line(ending.out);
  EXPECT_EQ(line.failed, 1);
  EXPECT_EQ(line.skipped, 1);  // debounce, with --quick
  const JunitCounts counts = read_junit(file_text(junit));
  ASSERT_EQ(counts.error, "");
  EXPECT_EQ(counts.tests, line.checks);
  EXPECT_EQ(counts.failures, 1);
  EXPECT_EQ(counts.skipped, 1);
  EXPECT_EQ(counts.failure_messages,
            (std::vector<std::string>{"OUT 41 bridged with OUT 42 (wired-AND)"}));
}

TEST(SelftestProgram, RunsOnTheSimulatedCardsBuiltAsTheVendorLibrary) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QL60258_SIM_CARDS", "6");
  Selftest program({"--driver", QString::fromUtf8(QL_SIM_LIBRARY_PATH), "--quick"}, environment);
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.out << ending.err;
  EXPECT_NE(ending.out.find("Testing card 6: 10 checks"), std::string::npos) << ending.out;
}

// Command lines on which the run cannot start: exit status 2 and the reason on stderr. In the
// arguments, kJunitFile stands for a JUnit file in a fresh folder and kUnwritableFile for one in a
// folder that does not exist.
constexpr const char* kJunitFile = "<junit file>";
constexpr const char* kUnwritableFile = "<unwritable file>";

struct StartFailure {
  const char* name;
  QStringList arguments;
  const char* says;
};

std::string row_label(const StartFailure& row) {
  return test::row_name(row.name);
}
void PrintTo(const StartFailure& row, std::ostream* out) {
  *out << row_label(row);
}

const StartFailure kStartFailures[] = {
    {"unknown option", {"--bogus"}, "unknown option '--bogus'"},
    {"bad defect", {"--simulate", "--sim-defect=stuck1:0:IN99"}, "does not fit"},
    {"missing driver", {"--driver", "/nonexistent/libQL60258.so"}, "ql60258-selftest --simulate"},
    {"no card", {"--simulate=", "--junit", kJunitFile}, "no card answers the probe"},
    {"unwritable junit file", {"--simulate", "--junit", kUnwritableFile}, "cannot write"},
};

class RunThatCannotStart : public ::testing::TestWithParam<StartFailure> {};

TEST_P(RunThatCannotStart, ExitsWithTwo) {
  const StartFailure& c = GetParam();
  test::TempDirectory folder;
  const auto junit = folder.path() / "start.xml";
  QStringList arguments = c.arguments;
  arguments.replaceInStrings(kJunitFile, QString::fromStdString(junit.string()));
  arguments.replaceInStrings(kUnwritableFile,
                             QString::fromStdString((folder.path() / "no" / "x.xml").string()));

  const Ending ending = run(arguments);
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_NE(ending.err.find(c.says), std::string::npos) << ending.err;
  if (c.arguments.contains(kJunitFile)) {
    // The JUnit file tells a dashboard why: one test case, in error.
    const JunitCounts counts = read_junit(file_text(junit));
    EXPECT_EQ(counts.error, "");
    EXPECT_EQ(counts.tests, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(SelftestProgram, RunThatCannotStart, ::testing::ValuesIn(kStartFailures),
                         test::RowLabel{});

TEST(SelftestProgram, CtrlCStopsTheRunAndPutsTheCardBack) {
  // Three cards take seconds; the signal comes while the first is under test.
  Selftest program({"--simulate=0,1,2"});
  ASSERT_TRUE(program.wait_for_output("card 0   ports 2-5"));
  ASSERT_TRUE(program.signal(SIGINT));
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 1) << ending.out;
  EXPECT_NE(ending.out.find("restore         passed"), std::string::npos) << ending.out;
  EXPECT_EQ(ending.out.find("restore         FAILED"), std::string::npos) << ending.out;
  EXPECT_NE(ending.out.find("card 2   probe           skipped  not run: the run was interrupted"),
            std::string::npos)
      << ending.out;
  EXPECT_NE(ending.out.find("The run was interrupted"), std::string::npos) << ending.out;
}

}  // namespace
}  // namespace ql::selftest

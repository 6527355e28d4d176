// The built ql60258-selftest as a separate process on real time: simulated cards with their
// delivery thread, the simulated cards as a vendor library, the JUnit file, exit statuses and
// Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QXmlStreamReader>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/driver/temp_directory.h"

namespace ql {
namespace {

// Far beyond what a run needs, even under a sanitizer on a busy machine: only there so that a
// hanging program fails the test instead of stalling the suite.
constexpr int kGenerousBoundMs = 180'000;

struct Ending {
  bool finished = false;
  int exit_code = -1;
  std::string out;
  std::string err;
};

class Selftest {
 public:
  explicit Selftest(const QStringList& arguments, const QProcessEnvironment& environment =
                                                      QProcessEnvironment::systemEnvironment()) {
    process_.setProcessEnvironment(environment);
    process_.start(QString::fromUtf8(QL_SELFTEST_PROGRAM), arguments);
    process_.closeWriteChannel();
  }
  ~Selftest() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kGenerousBoundMs);
    }
  }

  // Waits until the output holds `text` (false after the bound or when the program ended).
  bool wait_for_output(const std::string& text) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousBoundMs);
    while (std::chrono::steady_clock::now() < deadline) {
      out_ += process_.readAllStandardOutput().toStdString();
      if (out_.find(text) != std::string::npos) return true;
      if (process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(100);
    }
    return false;
  }
  void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

  Ending wait_for_end() {
    Ending ending;
    ending.finished =
        process_.waitForFinished(kGenerousBoundMs) && process_.exitStatus() == QProcess::NormalExit;
    ending.exit_code = process_.exitCode();
    ending.out = out_ + process_.readAllStandardOutput().toStdString();
    ending.err = process_.readAllStandardError().toStdString();
    return ending;
  }

 private:
  QProcess process_;
  std::string out_;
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
  ASSERT_TRUE(ending.finished);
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

TEST(SelftestProgram, ADefectiveCardFailsWithItsDiagnosisInTheReportAndTheJunitFile) {
  test::TempDirectory folder;
  const auto junit = folder.path() / "results.xml";
  const Ending ending = run({"--simulate=3", "--sim-defect=bridge-and:3:OUT41,OUT42", "--quick",
                             "--junit=" + QString::fromStdString(junit.string())});
  ASSERT_TRUE(ending.finished);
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
  ASSERT_TRUE(ending.finished);
  EXPECT_EQ(ending.exit_code, 0) << ending.out << ending.err;
  EXPECT_NE(ending.out.find("Testing card 6: 10 checks"), std::string::npos) << ending.out;
}

TEST(SelftestProgram, ExitsWithTwoWhenTheRunCannotStart) {
  test::TempDirectory folder;
  const auto junit = folder.path() / "start.xml";
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--simulate", "--sim-defect=stuck1:0:IN99"}, "does not fit"},
      {{"--driver", "/nonexistent/libQL60258.so"}, "ql60258-selftest --simulate"},
      {{"--simulate=", "--junit", QString::fromStdString(junit.string())},
       "no card answers the probe"},
      {{"--simulate", "--junit", QString::fromStdString((folder.path() / "no" / "x.xml").string())},
       "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Ending ending = run(c.arguments);
    ASSERT_TRUE(ending.finished);
    EXPECT_EQ(ending.exit_code, 2);
    EXPECT_NE(ending.err.find(c.says), std::string::npos) << ending.err;
  }
  const JunitCounts counts = read_junit(file_text(junit));
  EXPECT_EQ(counts.error, "");
  EXPECT_EQ(counts.tests, 1);
}

TEST(SelftestProgram, CtrlCStopsTheRunAndPutsTheCardBack) {
  // Three cards take seconds; the signal comes while the first is under test.
  Selftest program({"--simulate=0,1,2"});
  ASSERT_TRUE(program.wait_for_output("card 0   ports 2-5"));
  program.signal(SIGINT);
  const Ending ending = program.wait_for_end();
  ASSERT_TRUE(ending.finished);
  EXPECT_EQ(ending.exit_code, 1) << ending.out;
  EXPECT_NE(ending.out.find("restore         passed"), std::string::npos) << ending.out;
  EXPECT_EQ(ending.out.find("restore         FAILED"), std::string::npos) << ending.out;
  EXPECT_NE(ending.out.find("card 2   probe           skipped  not run: the run was interrupted"),
            std::string::npos)
      << ending.out;
  EXPECT_NE(ending.out.find("The run was interrupted"), std::string::npos) << ending.out;
}

}  // namespace
}  // namespace ql

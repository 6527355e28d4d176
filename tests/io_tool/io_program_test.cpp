// The built ql60258-io as separate processes on real time, on simulated cards that keep their
// registers in a state file between runs: a script's steps one run after the other, runs at the
// same time, a state file that cannot be read, Ctrl+C during a pulse and a watch, the defect and
// trace options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_process.h"
#include "tests/support/temp_directory.h"

namespace ql::io {
namespace {

using test::Ending;
using test::ProgramProcess;
using ::testing::HasSubstr;

const QString kIoTool = QStringLiteral(QL_IO_TOOL_PROGRAM);

// Far beyond what a run needs, even under a sanitizer on a busy machine.
constexpr std::chrono::milliseconds kBound = std::chrono::seconds(60);

class StateFolder {
 public:
  std::string state() const { return (folder_.path() / "sim-state").string(); }
  std::string text() const {
    std::ifstream file(state());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The tool on simulated cards kept in this folder's state file.
  std::unique_ptr<ProgramProcess> start(const QStringList& arguments) const {
    QStringList all{"--simulate", "--sim-state", QString::fromStdString(state())};
    all += arguments;
    return std::make_unique<ProgramProcess>(kIoTool, all, QProcessEnvironment::systemEnvironment(),
                                            kBound);
  }
  Ending run(const QStringList& arguments) const { return start(arguments)->wait_for_end(); }
  std::string file(const std::string& name) const { return (folder_.path() / name).string(); }

 private:
  test::TempDirectory folder_;
};

TEST(IoProgram, AScriptsStepsMeetOnTheSameSimulatedCardsRunAfterRun) {
  StateFolder folder;
  Ending ending = folder.run({"mode", "3=out"});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_EQ(ending.out, "port 3=out\n");

  ending = folder.run({"set", "OUT", "30=1"});
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_EQ(ending.out, "OUT 30=1\n");

  // The loopback plug carries OUT 30 to IN 00; the port's debounce ("No Debounce" at power-up)
  // is long over by the next run.
  ending = folder.run({"get", "IN", "00"});
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_EQ(ending.out, "IN 00=1\n");

  ending = folder.run({"--json", "status"});
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_THAT(ending.out, HasSubstr(R"("card":1,"config":8,)"));

  // With "100 Hz" a change shows 10 ms after it came, however many runs start in between: the
  // time between runs counts, by the wall clock.
  ASSERT_EQ(folder.run({"set", "--debounce", "0=100hz", "OUT", "30=0"}).exit_code, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(folder.run({"get", "IN", "00"}).out, "IN 00=0\n");

  // A running counter has moved on between runs.
  ASSERT_EQ(folder.run({"timer", "set", "4000000000"}).exit_code, 0);
  ASSERT_EQ(folder.run({"timer", "start"}).exit_code, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ending = folder.run({"timer", "read", "--register", "timer"});
  ASSERT_EQ(ending.exit_code, 0) << ending.err;
  const long long count = std::stoll(ending.out.substr(ending.out.find('=') + 1));
  EXPECT_LE(count, 4'000'000'000LL - 200'000);
  EXPECT_GT(count, 4'000'000'000LL - 60'000'000);

  ending = folder.run({"--sim-reset", "get", "IN", "00"});
  EXPECT_EQ(ending.out, "IN 00=0\n");
}

TEST(IoProgram, RunsAtTheSameTimeTakeTurnsAndLoseNoWrite) {
  StateFolder folder;
  ASSERT_EQ(folder.run({"mode", "3=out"}).exit_code, 0);
  std::vector<std::unique_ptr<ProgramProcess>> runs;
  for (int bit = 0; bit < 8; ++bit) {
    runs.push_back(folder.start({"set", QString("OUT 3%1=1").arg(bit)}));
  }
  for (auto& run : runs) {
    const Ending ending = run->wait_for_end();
    ASSERT_TRUE(ending.finished());
    EXPECT_EQ(ending.exit_code, 0) << ending.err;
  }
  const Ending ending = folder.run({"get", "--port", "3", "--port", "0"});
  EXPECT_EQ(ending.out, "port 3=0xFF\nport 0=0xFF\n") << folder.text();
}

TEST(IoProgram, AStateFileThatCannotBeReadStopsTheStartWithTwo) {
  StateFolder folder;
  std::ofstream(folder.state()) << "ql60258-sim-state 1\ncard 0 saved-at-us 1\nconfig 64\n";
  const Ending ending = folder.run({"status"});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_THAT(ending.err, HasSubstr("ql60258-io: the simulated cards' state file " +
                                    folder.state() + " is not valid (line 3: config"));
  EXPECT_THAT(ending.err, HasSubstr("--sim-reset"));
  EXPECT_EQ(ending.out, "");

  EXPECT_EQ(folder.run({"--sim-reset", "status"}).exit_code, 0);
  EXPECT_EQ(folder.run({"status"}).exit_code, 0);
}

TEST(IoProgram, CtrlCDuringAPulsePutsTheOutputBack) {
  StateFolder folder;
  ASSERT_EQ(folder.run({"set", "--mode", "3=out", "OUT", "30=0"}).exit_code, 0);
  auto pulse = folder.start({"pulse", "OUT", "30", "--width", "60000"});
  ASSERT_TRUE(pulse->wait_for_output("OUT 30=1 for 60000 ms\n"));
  ASSERT_TRUE(pulse->signal(SIGINT));
  const Ending ending = pulse->wait_for_end();
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 1);
  EXPECT_THAT(ending.out, HasSubstr("OUT 30=0 after"));
  EXPECT_THAT(ending.err, HasSubstr("the pulse was cut short"));
  EXPECT_EQ(folder.run({"get", "IN", "00"}).out, "IN 00=0\n");
}

TEST(IoProgram, SigtermEndsAWatchWhichPutsTheInterruptSettingsBack) {
  StateFolder folder;
  ASSERT_EQ(folder.run({"irq", "mask", "dio=0x80"}).exit_code, 0);
  auto watch = folder.start({"watch", "IN", "00"});
  ASSERT_TRUE(watch->wait_for_output("watching IN 00 by interrupt\n"));
  ASSERT_TRUE(watch->signal(SIGTERM));
  const Ending ending = watch->wait_for_end();
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_THAT(ending.out, HasSubstr("watched "));
  EXPECT_EQ(folder.run({"irq", "mask"}).out, "dio-mask=0x80\ntc-mask=0\n");
}

TEST(IoProgram, CountsTimerInterruptsOnRealTime) {
  StateFolder folder;
  ASSERT_EQ(folder.run({"irq", "mask", "tc=1"}).exit_code, 0);
  ASSERT_EQ(folder.run({"timer", "set", "9999"}).exit_code, 0);
  ASSERT_EQ(folder.run({"timer", "start"}).exit_code, 0);
  const Ending ending = folder.run({"--json", "irq", "count", "--source", "tc", "--for", "0.5"});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_THAT(ending.out, HasSubstr(R"({"source":"tc","count":)"));
  const long count = std::stol(ending.out.substr(ending.out.find("\"count\":") + 8));
  EXPECT_GE(count, 40);  // 50 in 0.5 s at 100 Hz
  EXPECT_LE(count, 51);
}

TEST(IoProgram, TakesTheDefectsAndTheTraceOfTheOtherPrograms) {
  StateFolder folder;
  const std::string trace = folder.file("calls.trace");
  const Ending ending =
      folder.run({"--sim-defect=stuck1:1:IN23", "--trace", QString::fromStdString(trace), "--card",
                  "0x1", "get", "IN 23"});
  ASSERT_TRUE(ending.finished());
  EXPECT_EQ(ending.exit_code, 0) << ending.err;
  EXPECT_EQ(ending.out, "IN 23=1\n");
  std::ifstream file(trace);
  std::stringstream calls;
  calls << file.rdbuf();
  EXPECT_EQ(calls.str(),
            "QL60258_initial() = 0\nQL60258_point_read(1, 2, 3, &1) = 0\nQL60258_close() = 0\n");
  // The defect belongs to that run alone: the card kept between runs has none.
  EXPECT_EQ(folder.run({"get", "IN 23"}).out, "IN 23=0\n");
}

TEST(IoProgram, UsageErrorsEndWithTwoAndHelpWithZero) {
  ProgramProcess bad(kIoTool, {"get", "IN", "99"});
  const Ending ending = bad.wait_for_end();
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_THAT(ending.err, HasSubstr("'IN 99' is not a point"));
  ProgramProcess help(kIoTool, {"watch", "--help"});
  const Ending shown = help.wait_for_end();
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_THAT(shown.out, HasSubstr("Usage: ql60258-io [OPTIONS] watch"));
  ProgramProcess missing(kIoTool, {"--driver", "/nonexistent/libQL60258.so", "list"});
  const Ending no_driver = missing.wait_for_end();
  EXPECT_EQ(no_driver.exit_code, 2);
  EXPECT_THAT(no_driver.err, HasSubstr("ql60258-io --simulate"));
}

}  // namespace
}  // namespace ql::io

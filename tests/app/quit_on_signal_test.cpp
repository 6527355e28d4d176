// Stop signals: the first asks the panel to quit the regular way, a second ends the process at
// once; the handler leaves errno alone.
#include "app/quit_on_signal.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace ql::app {
namespace {

TEST(QuitOnSignal, TheWakeByteLeavesErrnoAsItWas) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  errno = EDOM;
  send_wake_byte(ends[1]);
  EXPECT_EQ(errno, EDOM);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  ::close(ends[0]);
  ::close(ends[1]);

  // A write that fails (here: no such descriptor) must not leave its error behind either.
  errno = EDOM;
  send_wake_byte(-1);
  EXPECT_EQ(errno, EDOM);
}

// Each case runs in a child process of its own: the signals reach that process only.
class QuitOnSignalDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QuitOnSignalDeath, OneSignalOnlyAsksToQuit) {
  EXPECT_EXIT(
      {
        {
          QuitOnSignal quit([] {});
          std::raise(SIGTERM);
        }
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(QuitOnSignalDeath, ASecondSignalEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        QuitOnSignal quit([] {});
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::_Exit(7);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EXIT(
      {
        QuitOnSignal quit([] {});
        std::raise(SIGINT);
        std::raise(SIGTERM);
        std::_Exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace ql::app

// The test back end's clock: ticks run in time order, ties in the order the timers were armed,
// and time never runs backwards, also when a handler lets time pass inside a tick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;

constexpr int kTickMs = 100;

class TwinWindow : public ProbeWindow {
 public:
  TwinWindow(Runtime& runtime, EventLog& log) : ProbeWindow(runtime, log, window_named("Twin")) {
    first.on_tick = [this] { note("first"); };
    second.on_tick = [this] { note("second"); };
  }
  Timer first{*this, named("first"), kTickMs, true};
  Timer second{*this, named("second"), kTickMs, true};
};

class VirtualClockTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    window.touch();
    log.clear();
  }
  TwinWindow window{runtime, log};
};

TEST_F(VirtualClockTest, TimersDueTogetherTickInTheOrderTheyWereArmed) {
  clock.advance(2 * kTickMs);
  EXPECT_THAT(log, ElementsAre("first", "second", "first", "second"));
}

TEST_F(VirtualClockTest, RearmingStartsAWholeIntervalFromNow) {
  clock.advance(kTickMs / 2);
  clock.arm(window.first, kTickMs);
  EXPECT_EQ(clock.next_due(window.first), kTickMs / 2 + kTickMs);
  EXPECT_EQ(clock.next_due(window.second), kTickMs);

  clock.disarm(window.second);
  EXPECT_FALSE(clock.armed(window.second));
  EXPECT_EQ(clock.next_due(window.second), -1);
}

TEST_F(VirtualClockTest, TimeNeverRunsBackwardsWhenAHandlerLetsTimePass) {
  // The first tick's handler holds a message box open well past the end of the outer advance.
  constexpr int kHeldMs = 5 * kTickMs / 2;
  constexpr int kBoxClosedAt = kTickMs + kHeldMs;
  window.second.on_tick = nullptr;
  window.first.on_tick = [this] {
    if (log.empty()) runtime.message_box("held");
    log.push_back(stamped("first"));
  };
  messages.while_open = [this](std::string_view) { clock.advance(kHeldMs); };

  clock.advance(kTickMs);
  EXPECT_EQ(clock.now_ms(), kBoxClosedAt);

  // The ticks that fell due inside the box come as one, right after the tick that held it; the
  // next one is on the timer's grid.
  clock.advance(kTickMs);
  const int next_tick = (kBoxClosedAt / kTickMs + 1) * kTickMs;
  EXPECT_THAT(log, ElementsAre("first@" + std::to_string(kBoxClosedAt),
                               "first@" + std::to_string(kBoxClosedAt),
                               "first@" + std::to_string(next_tick)));
}

}  // namespace
}  // namespace ql::rt

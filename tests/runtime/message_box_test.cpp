// The modal message box: it carries the application title, and while one is open no timer
// handler runs, so a tick never re-enters itself and boxes never pile up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr int kTickMs = 100;

class AlarmWindow : public ProbeWindow {
 public:
  AlarmWindow(Runtime& runtime, EventLog& log) : ProbeWindow(runtime, log, window_named("Alarm")) {
    warn.on_click = [this, &runtime] {
      note("warn.Click begins");
      runtime.message_box("Card not found");
      note("warn.Click ends");
    };
  }

  Button warn{*this, named("warn")};
  Timer tick{*this, named("tick"), kTickMs, true};
  Timer other{*this, named("other"), 3 * kTickMs / 2, true};
};

class MessageBoxTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    window.tick.on_tick = [this] { log.push_back(stamped("tick")); };
    window.other.on_tick = [this] { log.push_back(stamped("other")); };
    window.touch();
    log.clear();
  }
  AlarmWindow window{runtime, log};
};

TEST_F(MessageBoxTest, BoxShowsThePromptUnderTheApplicationTitleAndWaitsForOk) {
  messages.while_open = [this](std::string_view prompt) {
    log.push_back("box open: " + std::string(prompt));
    EXPECT_TRUE(runtime.message_box_open());
  };

  window.warn.user_click();

  EXPECT_THAT(messages.prompts, ElementsAre("Card not found"));
  EXPECT_THAT(messages.captions, ElementsAre("QL60258"));
  EXPECT_THAT(log, ElementsAre("warn.Click begins", "box open: Card not found", "warn.Click ends"));
  EXPECT_FALSE(runtime.message_box_open());
}

TEST_F(MessageBoxTest, NoTimerTicksWhileABoxIsOpenAndTicksResumeAfter) {
  clock.advance(kTickMs / 2);
  messages.while_open = [this](std::string_view) {
    clock.advance(7 * kTickMs);
    log.push_back(stamped("box closed"));
  };

  window.warn.user_click();

  ASSERT_THAT(log, ElementsAre("warn.Click begins", stamped("box closed"), "warn.Click ends"));
  log.clear();
  messages.while_open = nullptr;

  // Both timers come back within one of their intervals of the box closing.
  clock.advance(3 * kTickMs / 2);
  EXPECT_THAT(log, Contains(StartsWith("tick@")));
  EXPECT_THAT(log, Contains(StartsWith("other@")));
}

TEST_F(MessageBoxTest, TickHandlerThatOpensABoxNeverReentersAndBoxesDoNotPileUp) {
  // Every tick opens a box that stays open for longer than the tick interval.
  constexpr int kHeldMs = 5 * kTickMs / 2;
  int open_boxes = 0;
  int most_open = 0;
  bool inside_tick = false;
  bool reentered = false;
  window.other.on_tick = nullptr;
  window.tick.on_tick = [&] {
    reentered = reentered || inside_tick;
    inside_tick = true;
    log.push_back(stamped("tick"));
    runtime.message_box("QL60258 Error   (Code#5)");
    inside_tick = false;
  };
  messages.while_open = [&](std::string_view) {
    ++open_boxes;
    most_open = std::max(most_open, open_boxes);
    clock.advance(kHeldMs);
    --open_boxes;
  };

  clock.advance(20 * kTickMs);

  EXPECT_FALSE(reentered);
  EXPECT_EQ(most_open, 1);
  // One box per tick that ran, and the ticks went on after each box.
  EXPECT_EQ(messages.prompts.size(), log.size());
  EXPECT_THAT(log, SizeIs(::testing::Gt(2u)));
  EXPECT_THAT(messages.captions, Each("QL60258"));
  EXPECT_GE(clock.now_ms(), 20 * kTickMs);
}

TEST_F(MessageBoxTest, TicksThatFallDueWhileTheBoxIsOpenAreDroppedNotQueued) {
  window.other.on_tick = nullptr;
  messages.while_open = [this](std::string_view) { clock.advance(10 * kTickMs); };
  window.warn.user_click();
  log.clear();

  // After the box, the timer ticks once per interval: no backlog is replayed.
  clock.advance(kTickMs);
  EXPECT_THAT(log, SizeIs(1u));
}

}  // namespace
}  // namespace ql::rt

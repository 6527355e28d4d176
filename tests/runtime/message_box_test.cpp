// The modal message box: it carries the application title, and while one is open no timer
// handler runs, so a tick never re-enters itself and boxes never pile up. A timer that fell due
// meanwhile gets that tick once, as soon as the box is closed and the event that opened it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/runtime/runtime_test_support.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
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

TEST_F(MessageBoxTest, NoTimerTicksWhileABoxIsOpenAndEachOwedTickComesWhenTheEventEnds) {
  clock.advance(kTickMs / 2);
  messages.while_open = [this](std::string_view) {
    clock.advance(7 * kTickMs);
    log.push_back(stamped("box closed"));
  };

  window.warn.user_click();

  // Both timers fell due inside the box (tick first): each ticks once, after the handler that
  // opened the box has run to its end, never in the middle of it.
  ASSERT_THAT(log, ElementsAre("warn.Click begins", stamped("box closed"), "warn.Click ends",
                               stamped("tick"), stamped("other")));
  log.clear();
  messages.while_open = nullptr;

  // Then both go on within one of their intervals.
  clock.advance(3 * kTickMs / 2);
  EXPECT_THAT(log, Contains(StartsWith("tick@")));
  EXPECT_THAT(log, Contains(StartsWith("other@")));
}

TEST_F(MessageBoxTest, TickHandlerThatOpensABoxNeverReentersAndBoxesDoNotPileUp) {
  // Every tick opens a box. The user holds the first three open for longer than the interval,
  // then answers the rest at once.
  constexpr int kHeldMs = 5 * kTickMs / 2;
  constexpr int kSlowAnswers = 3;
  int answered = 0;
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
    if (answered++ < kSlowAnswers) clock.advance(kHeldMs);
    --open_boxes;
  };

  clock.advance(20 * kTickMs);

  EXPECT_FALSE(reentered);
  EXPECT_EQ(most_open, 1);
  EXPECT_THAT(messages.captions, Each("QL60258"));
  // One box per tick that ran. Each slow box owed the timer one tick, which came as the box
  // closed (350, 600, 850); then the ticks are back on the timer's grid.
  EXPECT_EQ(messages.prompts.size(), log.size());
  std::vector<std::string> expected = {"tick@100", "tick@350", "tick@600", "tick@850"};
  for (int t = 900; t <= 20 * kTickMs; t += kTickMs)
    expected.push_back("tick@" + std::to_string(t));
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST_F(MessageBoxTest, TicksThatFallDueWhileTheBoxIsOpenComeOnceNotAsABacklog) {
  window.other.on_tick = nullptr;
  clock.advance(kTickMs / 2);
  messages.while_open = [this](std::string_view) { clock.advance(10 * kTickMs); };
  window.warn.user_click();

  // Ten intervals fell due inside the box: one tick when it closed, then one per interval.
  EXPECT_THAT(log, ElementsAre("warn.Click begins", "warn.Click ends", "tick@1050"));
  log.clear();
  messages.while_open = nullptr;
  clock.advance(kTickMs);
  EXPECT_THAT(log, ElementsAre("tick@1100"));
}

TEST_F(MessageBoxTest, ABoxOpenedOutsideAnyEventPaysTheOwedTicksAsItCloses) {
  window.other.on_tick = nullptr;
  messages.while_open = [this](std::string_view) { clock.advance(3 * kTickMs / 2); };
  runtime.message_box("Card not found");
  EXPECT_THAT(log, ElementsAre("tick@150"));
}

// What forgives a tick owed from a box: the timer switched off, restarted, or its window
// destroyed by its close box.
struct Forgiving {
  const char* name;
  std::function<void(AlarmWindow&)> after_the_box;
  std::vector<std::string> ticks_by_600;
};

std::string row_label(const Forgiving& row) {
  return test::row_name(row.name);
}
void PrintTo(const Forgiving& row, std::ostream* out) {
  *out << row_label(row);
}

const Forgiving kForgivings[] = {
    {"switched off", [](AlarmWindow& w) { w.tick.set_enabled(false); }, {}},
    // The restart counts a whole interval from the end of the box (at 250).
    {"switched off and on",
     [](AlarmWindow& w) {
       w.tick.set_enabled(false);
       w.tick.set_enabled(true);
     },
     {"tick@350", "tick@450", "tick@550"}},
    {"window closed", [](AlarmWindow& w) { w.user_close(); }, {}},
};

class OwedTick : public MessageBoxTest, public ::testing::WithParamInterface<Forgiving> {};

TEST_P(OwedTick, IsForgivenWhenTheTimerStopsOrRestarts) {
  const Forgiving& row = GetParam();
  window.other.on_tick = nullptr;
  window.warn.on_click = [this, &row] {
    runtime.message_box("Card not found");
    row.after_the_box(window);
  };
  messages.while_open = [this](std::string_view) { clock.advance(5 * kTickMs / 2); };

  window.warn.user_click();
  messages.while_open = nullptr;
  clock.advance(6 * kTickMs - clock.now_ms());

  EXPECT_THAT(log, ElementsAreArray(row.ticks_by_600));
}

INSTANTIATE_TEST_SUITE_P(MessageBox, OwedTick, ::testing::ValuesIn(kForgivings), test::RowLabel{});

}  // namespace
}  // namespace ql::rt

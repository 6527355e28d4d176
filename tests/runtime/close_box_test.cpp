// The title-bar close box: it destroys a secondary window (the next touch builds it afresh from
// its layout and runs Load again); on the main window it runs Unload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kTickMs = 200;

// Serves as the main or a secondary window. Load overwrites the entry's layout text, so a rebuilt
// window shows "from Load" rather than the layout text.
class ToolWindow : public ProbeWindow {
 public:
  ToolWindow(Runtime& runtime, EventLog& log, bool main)
      : ProbeWindow(runtime, log, window_named(main ? "Main" : "Tool", main)) {
    on_load = [this] { entry.set_text("from Load"); };
    tick.on_tick = [this] { note(name() + ".tick"); };
  }

  Label status{*this, named("status", "layout caption")};
  CheckBox flag{*this, named("flag")};
  ListSelector choice{*this, named("choice"), {"a", "b", "c"}};
  TextBox entry{*this, named("entry"), "layout text", 0};
  ComboBox cards{*this, named("cards")};
  // tick starts with the window; idle does not until the program enables it.
  Timer tick{*this, named("tick"), kTickMs, true};
  Timer idle{*this, named("idle"), kTickMs, false};
};

class CloseBoxTest : public test::RuntimeTest {
 protected:
  // Moves every changeable property away from its layout.
  static void change_everything(ToolWindow& window) {
    // Each property is moved away from its layout so the close tests can check that every one
    // returns to it.
    window.status.set_caption("changed");
    window.status.set_visible(false);
    window.flag.set_value(1);
    window.choice.set_list_index(2);
    window.entry.set_text("typed");
    window.cards.add_item("5");
    window.cards.set_text("5");
    window.tick.set_interval(3 * kTickMs);
    window.idle.set_enabled(true);
  }

  // tool is the secondary window; main_window is built with main = true.
  ToolWindow tool{runtime, log, false};
  ToolWindow main_window{runtime, log, true};
};

TEST_F(CloseBoxTest, ClosingASecondaryWindowDestroysItsValuesAndTimers) {
  tool.show();
  change_everything(tool);
  log.clear();

  tool.user_close();

  EXPECT_FALSE(tool.created());
  EXPECT_FALSE(tool.visible());
  // The *_now readers check state without touching the window, so created() stays false.
  EXPECT_EQ(tool.status.caption_now(), "layout caption");
  EXPECT_TRUE(tool.status.visible_now());
  EXPECT_EQ(tool.flag.value_now(), 0);
  EXPECT_EQ(tool.choice.list_index_now(), -1);
  EXPECT_EQ(tool.entry.text_now(), "layout text");
  EXPECT_THAT(tool.cards.items_now(), IsEmpty());
  EXPECT_EQ(tool.cards.text_now(), "");
  EXPECT_EQ(tool.tick.interval_now(), kTickMs);
  EXPECT_FALSE(tool.idle.enabled_now());
  EXPECT_FALSE(clock.armed(tool.tick));
  EXPECT_FALSE(clock.armed(tool.idle));

  // Ten intervals pass after the close and nothing logs, so no destroyed timer fires.
  clock.advance(10 * kTickMs);
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(CloseBoxTest, NextTouchAfterClosingCreatesTheWindowAfreshAndRunsLoadAgain) {
  tool.show();
  change_everything(tool);
  tool.user_close();
  // Half an interval passes before the window is rebuilt, so the timer's schedule must restart
  // from the rebuild. Example: closed at t and touched at t+100, tick is next due at t+300.
  clock.advance(kTickMs / 2);
  log.clear();

  // Reading through value() is the touch that recreates the window and runs Load.
  EXPECT_EQ(tool.flag.value(), 0);

  EXPECT_TRUE(tool.created());
  EXPECT_FALSE(tool.visible());
  EXPECT_EQ(tool.entry.text(), "from Load");
  EXPECT_THAT(log, ElementsAre("Tool.Load"));
  // The layout's timer starts with the new window, a whole interval from now.
  EXPECT_EQ(clock.next_due(tool.tick), clock.now_ms() + kTickMs);
  EXPECT_FALSE(clock.armed(tool.idle));
}

TEST_F(CloseBoxTest, ClosingAWindowThatDoesNotExistDoesNothing) {
  tool.user_close();

  EXPECT_FALSE(tool.created());
  EXPECT_THAT(log, IsEmpty());
}

// Closing the main window only runs Unload. The window, its values and its running timer stay as
// they were.
TEST_F(CloseBoxTest, ClosingTheMainWindowRunsItsUnloadAndKeepsIt) {
  main_window.show();
  main_window.flag.set_value(1);
  log.clear();

  main_window.user_close();

  EXPECT_THAT(log, ElementsAre("Main.Unload"));
  EXPECT_TRUE(main_window.created());
  EXPECT_EQ(main_window.flag.value(), 1);
  EXPECT_TRUE(clock.armed(main_window.tick));
}

// "after end" never appears, so code after end() in the same handler does not run.
TEST_F(CloseBoxTest, MainWindowUnloadCanEndTheProgram) {
  main_window.show();
  main_window.on_unload = [this] {
    runtime.end(0);
    log.push_back("after end");
  };
  log.clear();

  main_window.user_close();

  EXPECT_TRUE(runtime.ended());
  EXPECT_THAT(log, ElementsAre("Main.Unload"));
}

}  // namespace
}  // namespace ql::rt

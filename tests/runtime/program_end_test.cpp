// Ending the program is immediate: the running handler and every handler that called it stop
// where they are, and no handler runs after it.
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
using ::testing::IsEmpty;

constexpr int kTickMs = 100;

// Outer's Click assigns inner, whose Click ends the program with code 7. The end therefore happens
// two handlers deep inside one event.
class ShutdownWindow : public ProbeWindow {
 public:
  ShutdownWindow(Runtime& runtime, EventLog& log, std::string name, bool main)
      : ProbeWindow(runtime, log, window_named(std::move(name), main)) {
    outer.on_click = [this] {
      note("outer.Click begins");
      inner.set_value(1);
      note("outer.Click ends");
    };
    inner.on_click = [this, &runtime] {
      note("inner.Click begins");
      // Neither "inner.Click ends" nor the caller's "outer.Click ends" is expected in the log.
      runtime.end(7);
      note("inner.Click ends");
    };
    plain.on_click = [this] { note("plain.Click"); };
    other.on_click = [this] { note("other.Click"); };
    // Opens a message box mid-handler, which the end-while-box test closes under it.
    warn.on_click = [this, &runtime] {
      note("warn.Click begins");
      runtime.message_box("Out of range");
      note("warn.Click ends");
    };
    // Logs every key so the after-the-end test can show that typing runs no KeyPress.
    entry.on_key_press = [this](int& key) { note("KeyPress " + std::to_string(key)); };
    tick.on_tick = [this] { note("tick"); };
    slow.on_tick = [this] { note("slow"); };
  }

  CheckBox outer{*this, named("outer")};
  CheckBox inner{*this, named("inner")};
  CheckBox plain{*this, named("plain")};
  ListSelector list{*this, named("list"), {"a", "b"}};
  ComboBox cards{*this, named("cards")};
  Button other{*this, named("other")};
  Button warn{*this, named("warn")};
  TextBox entry{*this, named("entry"), "", 0};
  Timer tick{*this, named("tick"), kTickMs, true};
  Timer slow{*this, named("slow"), 3 * kTickMs, true};
};

class ProgramEndTest : public test::RuntimeTest {
 protected:
  // The flag marks Main as the main window; Secondary is an ordinary one.
  ShutdownWindow main_window{runtime, log, "Main", true};
  ShutdownWindow secondary{runtime, log, "Secondary", false};
};

TEST_F(ProgramEndTest, EndStopsTheHandlerAndEveryHandlerThatCalledIt) {
  main_window.show();
  log.clear();

  // False because the program ended during this event. The expected log stops at "inner.Click
  // begins", so "outer.Click ends" and "event ends" never run.
  EXPECT_FALSE(run_event([&] {
    log.push_back("event begins");
    main_window.outer.set_value(1);
    log.push_back("event ends");
  }));

  EXPECT_THAT(log, ElementsAre("event begins", "outer.Click begins", "inner.Click begins"));
  EXPECT_TRUE(runtime.ended());
  EXPECT_EQ(runtime.exit_code(), 7);
}

TEST_F(ProgramEndTest, NoEventRunsAfterTheEnd) {
  main_window.show();
  secondary.show();
  // Gives the combo box an item so user_pick(0) below has a valid index. The advance lets one tick
  // run before outer's click ends the program.
  main_window.cards.add_item("3");
  clock.advance(kTickMs);
  main_window.outer.user_click();
  ASSERT_TRUE(runtime.ended());
  log.clear();

  // Every kind of user input, a close box and ten intervals of time follow. The test expects none
  // of them to run a handler, change a value, destroy a window or leave a timer armed.
  bool ran = false;
  EXPECT_FALSE(run_event([&] { ran = true; }));
  main_window.plain.user_click();
  main_window.plain.user_set_value(1);
  main_window.list.user_select(1);
  main_window.other.user_click();
  main_window.entry.user_type("12\n");
  main_window.cards.user_pick(0);
  main_window.user_close();
  secondary.user_close();
  clock.advance(10 * kTickMs);

  EXPECT_FALSE(ran);
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(main_window.plain.value_now(), 0);
  EXPECT_EQ(main_window.list.list_index_now(), -1);
  EXPECT_EQ(main_window.cards.text_now(), "");
  EXPECT_EQ(main_window.entry.text_now(), "");
  EXPECT_TRUE(secondary.created());  // the close box did nothing either
  for (ShutdownWindow* window : {&main_window, &secondary}) {
    EXPECT_FALSE(clock.armed(window->tick));
    EXPECT_FALSE(clock.armed(window->slow));
  }
  EXPECT_EQ(runtime.exit_code(), 7);
}

TEST_F(ProgramEndTest, EndDuringStartUpStopsTheRestOfLoad) {
  // end(1) inside Load stops it at once, so "start-up goes on" and secondary.touch() never run.
  main_window.on_load = [&] {
    log.push_back("start-up begins");
    runtime.end(1);
    log.push_back("start-up goes on");
    secondary.touch();
  };

  // False because the program ended inside this event. The show never completes, so Main stays
  // hidden and its tick timer is never armed.
  EXPECT_FALSE(run_event([&] { main_window.show(); }));

  EXPECT_THAT(log, ElementsAre("Main.Load", "start-up begins"));
  EXPECT_FALSE(main_window.visible());
  EXPECT_FALSE(secondary.created());
  EXPECT_FALSE(clock.armed(main_window.tick));
  EXPECT_EQ(runtime.exit_code(), 1);

  // Nothing creates a window any more.
  (void)secondary.outer.value();
  // Reading a control of Secondary after the end still leaves that window uncreated.
  EXPECT_FALSE(secondary.created());
}

// At 100 both tick timers run, and Secondary's goes on because 100 < 200. At 200 Main ticks, then
// Secondary ticks and calls end(3), so its "goes on" and every later tick, the 300 ms slow ones
// included, never appear. The clock still reaches 2000.
TEST_F(ProgramEndTest, EndInsideATickStopsEveryTimer) {
  main_window.touch();
  secondary.touch();
  secondary.tick.on_tick = [this] {
    log.push_back("secondary tick");
    if (clock.now_ms() >= 2 * kTickMs) runtime.end(3);
    log.push_back("secondary tick goes on");
  };
  log.clear();

  clock.advance(20 * kTickMs);

  // At each moment Main's tick comes before Secondary's, in the order the windows were touched.
  EXPECT_THAT(log, ElementsAre("tick", "secondary tick", "secondary tick goes on", "tick",
                               "secondary tick"));
  EXPECT_EQ(runtime.exit_code(), 3);
  EXPECT_EQ(clock.now_ms(), 20 * kTickMs);
}

TEST_F(ProgramEndTest, EndWhileAMessageBoxIsOpenStopsTheHandlerThatOpenedIt) {
  // The window system may deliver the main window's close while a box is open (for example when
  // the session ends); its Unload ends the program.
  main_window.on_unload = [this] { runtime.end(0); };
  main_window.show();
  log.clear();
  // Closing Main while the box is open runs Unload, which ends the program, so "warn.Click ends"
  // is never logged.
  messages.while_open = [this](std::string_view) { main_window.user_close(); };

  main_window.warn.user_click();

  EXPECT_TRUE(runtime.ended());
  EXPECT_THAT(log, ElementsAre("warn.Click begins", "Main.Unload"));
}

TEST_F(ProgramEndTest, MessageBoxAfterTheEndShowsNothing) {
  main_window.outer.user_click();
  ASSERT_TRUE(runtime.ended());

  // The program ended in the click above, so the prompt is never recorded.
  runtime.message_box("late");

  EXPECT_THAT(messages.prompts, IsEmpty());
}

}  // namespace
}  // namespace ql::rt

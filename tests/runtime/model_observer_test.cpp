// What the front end is told: windows created, destroyed, shown and hidden, and every program
// change of a control of a window that exists.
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

// Turns each callback into a "verb name" string in seen, so tests can compare the exact order of
// reports with ElementsAre.
class RecordingObserver : public ModelObserver {
 public:
  void window_created(Window& window) override { seen.push_back("created " + window.name()); }
  void window_destroyed(Window& window) override { seen.push_back("destroyed " + window.name()); }
  void window_visibility_changed(Window& window) override {
    // Reads visible() inside the callback, so the entry gives the state after the change.
    seen.push_back((window.visible() ? "shown " : "hidden ") + window.name());
  }
  void window_brought_to_front(Window& window) override {
    seen.push_back("to front " + window.name());
  }
  void control_changed(Control& control) override {
    seen.push_back("changed " + control.object_name());
  }
  void program_ended(int exit_code) override {
    seen.push_back("ended " + std::to_string(exit_code));
  }
  std::vector<std::string> seen;
};

class WatchedWindow : public ProbeWindow {
 public:
  WatchedWindow(Runtime& runtime, EventLog& log)
      : ProbeWindow(runtime, log, window_named("Watched")) {
    // The caption set in Load is why "changed status" appears between "created Watched" and "shown
    // Watched" in the lifecycle tests.
    on_load = [this] { status.set_caption("loaded"); };
  }

  Label status{*this, named("status")};
  CheckBox flag{*this, named("flag")};
  // An indicator, not a push button; the refused-change test expects a user's attempt to set it to
  // leave its value at 0.
  CheckBox lamp{*this, named("lamp"), {.push_button = false, .indicator = true}};
  // Two items, so the user_select(5) below is out of range.
  ListSelector mode{*this, named("mode"), {"a", "b"}};
  TextBox entry{*this, named("entry"), "", 0};
  ComboBox cards{*this, named("cards")};
};

class ModelObserverTest : public test::RuntimeTest {
 protected:
  // Installed before any test step creates the window, so the first report each test sees is
  // "created Watched".
  void SetUp() override { runtime.set_observer(&observer); }
  RecordingObserver observer;
  WatchedWindow window{runtime, log};
};

TEST_F(ModelObserverTest, WindowLifecycleIsReportedInOrder) {
  window.show();
  window.hide();
  window.show();
  window.user_close();

  EXPECT_THAT(observer.seen, ElementsAre("created Watched", "changed status", "shown Watched",
                                         "hidden Watched", "shown Watched", "destroyed Watched"));
}

TEST_F(ModelObserverTest, ShowingAShownWindowBringsItToTheFrontEveryTime) {
  window.show();
  window.show();
  window.show();
  window.hide();
  window.show();

  // Showing a window that is already shown reports "to front" instead of "shown", and Load runs
  // only once.
  EXPECT_THAT(observer.seen,
              ElementsAre("created Watched", "changed status", "shown Watched", "to front Watched",
                          "to front Watched", "hidden Watched", "shown Watched"));
  EXPECT_THAT(log, ElementsAre("Watched.Load"));
}

// Each assignment is made twice: only the first of an equal pair is reported. add_item and
// set_text each report cards once. set_caption("loaded") matches what Load already set, so it
// reports nothing.
TEST_F(ModelObserverTest, EveryProgramChangeIsReportedAndNoChangeIsNot) {
  window.touch();
  observer.seen.clear();

  window.flag.set_value(1);
  window.flag.set_value(1);
  window.mode.set_list_index(1);
  window.mode.set_list_index(1);
  window.entry.set_text("5");
  window.entry.set_text("5");
  window.cards.add_item("0");
  window.cards.set_text("0");
  window.status.set_visible(false);
  window.status.set_caption("loaded");  // unchanged

  EXPECT_THAT(observer.seen, ElementsAre("changed flag", "changed mode", "changed entry",
                                         "changed cards", "changed cards", "changed status"));
}

TEST_F(ModelObserverTest, RefusedUserChangesAreReportedSoTheFrontEndShowsTheModelAgain) {
  window.touch();
  observer.seen.clear();

  window.lamp.user_set_value(1);
  window.mode.user_select(5);

  // Both user changes are refused, yet each is reported so the front end redraws the unchanged
  // model value.
  EXPECT_THAT(observer.seen, ElementsAre("changed lamp", "changed mode"));
  EXPECT_EQ(window.lamp.value(), 0);
  EXPECT_EQ(window.mode.list_index(), -1);
}

TEST_F(ModelObserverTest, DestroyingResetsValuesWithoutReportingEachControl) {
  window.show();
  window.flag.set_value(1);
  observer.seen.clear();

  window.user_close();

  // The flag set to 1 is reset by the close, but the close yields the one window report and
  // nothing per control.
  EXPECT_THAT(observer.seen, ElementsAre("destroyed Watched"));
}

TEST_F(ModelObserverTest, EndOfTheProgramIsReportedOnce) {
  window.flag.on_click = [this] { runtime.end(4); };
  // The first click creates the window, changes flag and ends the program. The second click adds
  // nothing: no change and no second "ended".
  window.flag.user_click();
  window.flag.user_click();

  EXPECT_THAT(observer.seen,
              ElementsAre("created Watched", "changed status", "changed flag", "ended 4"));
}

}  // namespace
}  // namespace ql::rt

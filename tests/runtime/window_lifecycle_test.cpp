// Lazy windows: a window comes into being when it is first shown or one of its controls is first
// read or written, never merely because one of its procedures runs. Hiding keeps it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/runtime/runtime_test_support.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Interval of the panel's repeating timer; the tests advance the clock by whole multiples of it,
// so 3 * kTickMs gives exactly three "tick" entries.
constexpr int kTickMs = 100;

// A probe window whose handlers log what they see, so tests can check the order of Load, Click and
// procedure steps. The tests expect a "<name>.Load" entry before Load's own lines, so the name
// passed here sets the prefix of that entry.
class PanelWindow : public ProbeWindow {
 public:
  PanelWindow(Runtime& runtime, EventLog& log, std::string name = "Panel")
      : ProbeWindow(runtime, log, window_named(std::move(name))) {
    // Load writes two controls while the window is being created. These reads and writes must
    // reach the same window and must not start a second Load.
    on_load = [this] {
      status.set_caption("loaded");
      // Setting the flag to 1 runs its Click handler inside Load. That is why "flag.Click value=1"
      // comes before "Load ends, flag=1" in the logs.
      flag.set_value(1);
      note("Load ends, flag=" + std::to_string(flag.value()));
    };
    // Logs the value current at Click time, which shows that the value set in Load is already
    // stored when Click runs.
    flag.on_click = [this] { note("flag.Click value=" + std::to_string(flag.value())); };
    tick.on_tick = [this] { note("tick"); };
  }

  // A procedure of the window that uses no control.
  void count_only() { note("count_only"); }
  // A procedure that reads a control halfway through.
  void report() {
    note("report begins");
    // caption() runs before note() is called. If the window does not exist yet, the Load entries
    // land between "report begins" and this line.
    note("report ends, status=" + status.caption());
  }

  // One control of each kind, matching the rows of kFirstAccesss, so every property access can be
  // tried as the first touch.
  Label status{*this, named("status", "idle")};
  CheckBox flag{*this, named("flag")};
  ListSelector choice{*this, named("choice"), {"a", "b"}};
  TextBox entry{*this, named("entry"), "0", 0};
  ComboBox cards{*this, named("cards")};
  // Arming this timer depends on the window existing: it stays disarmed until the first touch and
  // keeps ticking while the window is hidden.
  Timer tick{*this, named("tick"), kTickMs, true};
};

// Counts exact matches only, which lets the tests prove that Load ran once, not merely that it
// ran.
long count_of(const EventLog& log, const std::string& entry) {
  return std::count(log.begin(), log.end(), entry);
}

// Constructing the window does not create it; each test chooses what touches it first.
class WindowLifecycleTest : public test::RuntimeTest {
 protected:
  PanelWindow window{runtime, log};
};

TEST_F(WindowLifecycleTest, NothingExistsBeforeTheFirstTouch) {
  // Ten timer intervals pass with no touch, so no Load runs and nothing ticks.
  clock.advance(10 * kTickMs);

  EXPECT_FALSE(window.created());
  EXPECT_FALSE(window.visible());
  EXPECT_FALSE(clock.armed(window.tick));
  EXPECT_THAT(log, IsEmpty());
}

// One row: a label for the run's name, and the single control access that must create the window
// by itself.
struct FirstAccess {
  const char* access;
  std::function<void(PanelWindow&)> touch;
};

// Used through test::RowLabel to name each instantiated run; PrintTo gives gtest the same readable
// label.
std::string row_label(const FirstAccess& row) {
  return test::row_name(row.access);
}
void PrintTo(const FirstAccess& row, std::ostream* out) {
  *out << row_label(row);
}

// Each row reads or writes exactly one property of one control.
const FirstAccess kFirstAccesss[] = {
    {"read caption", [](PanelWindow& w) { (void)w.status.caption(); }},
    {"write caption", [](PanelWindow& w) { w.status.set_caption("x"); }},
    {"read visible", [](PanelWindow& w) { (void)w.status.visible(); }},
    {"write visible", [](PanelWindow& w) { w.status.set_visible(false); }},
    {"read value", [](PanelWindow& w) { (void)w.flag.value(); }},
    {"write value", [](PanelWindow& w) { w.flag.set_value(0); }},
    {"read list index", [](PanelWindow& w) { (void)w.choice.list_index(); }},
    {"write list index", [](PanelWindow& w) { w.choice.set_list_index(1); }},
    {"read text", [](PanelWindow& w) { (void)w.entry.text(); }},
    {"write text", [](PanelWindow& w) { w.entry.set_text("7"); }},
    {"read items", [](PanelWindow& w) { (void)w.cards.items(); }},
    {"add item", [](PanelWindow& w) { w.cards.add_item("3"); }},
    {"read enabled", [](PanelWindow& w) { (void)w.tick.enabled(); }},
    {"write interval", [](PanelWindow& w) { w.tick.set_interval(50); }},
};

class FirstAccessOfAControl : public WindowLifecycleTest,
                              public ::testing::WithParamInterface<FirstAccess> {};

TEST_P(FirstAccessOfAControl, RunsLoadToCompletionFirst) {
  const FirstAccess& c = GetParam();
  // The log is cleared so that only events from this fresh panel are counted. The panel keeps the
  // default name "Panel", so its entry is "Panel.Load".
  log.clear();
  PanelWindow panel{runtime, log};

  ASSERT_TRUE(run_event([&] {
    c.touch(panel);
    log.push_back("access done");
  }));

  // A first access creates the window but does not show it.
  EXPECT_TRUE(panel.created());
  EXPECT_FALSE(panel.visible());
  ASSERT_FALSE(log.empty());
  // Load runs first and completes before the access returns: its closing line is present once, and
  // "access done" is last.
  EXPECT_EQ(log.front(), "Panel.Load");
  EXPECT_EQ(log.back(), "access done");
  EXPECT_EQ(count_of(log, "Panel.Load"), 1);
  EXPECT_EQ(count_of(log, "Load ends, flag=1"), 1);
}

INSTANTIATE_TEST_SUITE_P(WindowLifecycle, FirstAccessOfAControl, ::testing::ValuesIn(kFirstAccesss),
                         test::RowLabel{});

// The first read returns the caption Load wrote, because Load runs before the read gets its value.
TEST_F(WindowLifecycleTest, FirstReadSeesWhatLoadWrote) {
  EXPECT_EQ(window.status.caption(), "loaded");
}

TEST_F(WindowLifecycleTest, FirstWriteLandsAfterLoad) {
  // The write lands after Load's own set_caption, so Load cannot overwrite it.
  window.status.set_caption("from the program");
  EXPECT_EQ(window.status.caption(), "from the program");
}

TEST_F(WindowLifecycleTest, AccessesDuringLoadReachTheWindowBeingLoaded) {
  // The second touch finds the window already created, so the log holds the output of a single
  // Load.
  window.touch();
  window.touch();

  EXPECT_THAT(log, ElementsAre("Panel.Load", "flag.Click value=1", "Load ends, flag=1"));
}

TEST_F(WindowLifecycleTest, ProcedureThatTouchesNoControlCreatesNothing) {
  // count_only touches no control, so the window stays uncreated.
  window.count_only();

  EXPECT_FALSE(window.created());
  EXPECT_THAT(log, ElementsAre("count_only"));
}

TEST_F(WindowLifecycleTest, ProcedureCreatesTheWindowWhenItFirstTouchesAControl) {
  ASSERT_TRUE(run_event([&] { window.report(); }));

  EXPECT_TRUE(window.created());
  EXPECT_THAT(log, ElementsAre("report begins", "Panel.Load", "flag.Click value=1",
                               "Load ends, flag=1", "report ends, status=loaded"));
}

TEST_F(WindowLifecycleTest, LoadThatTouchesAnotherWindowCreatesItNested) {
  // A second panel whose log prefix is "Other".
  PanelWindow other{runtime, log, "Other"};
  // Replaces Panel's Load. Writing Other's caption creates Other, and its whole Load, including
  // its flag Click, runs nested before Panel's Load continues.
  window.on_load = [&] {
    log.push_back("Panel.Load touches Other");
    other.status.set_caption("set by Panel");
    log.push_back("Panel.Load ends");
  };

  window.show();

  EXPECT_THAT(log, ElementsAre("Panel.Load", "Panel.Load touches Other", "Other.Load",
                               "flag.Click value=1", "Load ends, flag=1", "Panel.Load ends"));
  EXPECT_TRUE(other.created());
  EXPECT_FALSE(other.visible());
  // Panel's write comes after Other's Load finished, so it outlasts the "loaded" caption.
  EXPECT_EQ(other.status.caption(), "set by Panel");
}

TEST_F(WindowLifecycleTest, ShowCreatesAndShowsAndShowingAgainRunsNoLoad) {
  window.show();
  EXPECT_TRUE(window.created());
  EXPECT_TRUE(window.visible());

  // Hiding and showing twice must not create the window again.
  window.hide();
  window.show();
  window.show();
  EXPECT_TRUE(window.visible());
  EXPECT_EQ(count_of(log, "Panel.Load"), 1);
}

TEST_F(WindowLifecycleTest, HidingKeepsValuesAndTimers) {
  window.show();
  window.flag.set_value(0);
  window.choice.set_list_index(1);
  window.entry.set_text("42");
  window.status.set_caption("busy");
  // Clearing here leaves only what happens while the window is hidden.
  log.clear();

  window.hide();
  EXPECT_TRUE(window.created());
  EXPECT_FALSE(window.visible());
  EXPECT_EQ(window.flag.value(), 0);
  EXPECT_EQ(window.choice.list_index(), 1);
  EXPECT_EQ(window.entry.text(), "42");
  EXPECT_EQ(window.status.caption(), "busy");

  // The timer keeps running while the window is hidden: three intervals give three ticks.
  clock.advance(3 * kTickMs);
  EXPECT_THAT(log, ElementsAre("tick", "tick", "tick"));

  // Showing again after hiding runs no Load and keeps the values set earlier.
  window.show();
  EXPECT_EQ(count_of(log, "Panel.Load"), 0);
  EXPECT_EQ(window.status.caption(), "busy");
}

}  // namespace
}  // namespace ql::rt

// Periodic timers: they start with their window, tick every interval in time order (also while
// the window is hidden), and switching one off and on restarts its interval.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/runtime/runtime_test_support.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kFastMs = 100;
constexpr int kSlowMs = 130;  // never due at the same moment as kFastMs below 1300 ms
// Interval of the timer that starts disabled in its layout.
constexpr int kOffMs = 70;

// Four timers share one handler form that logs "name@now". fast and slow start enabled, off starts
// disabled, and never has an interval of 0.
class ClockWindow : public ProbeWindow {
 public:
  ClockWindow(Runtime& runtime, EventLog& log) : ProbeWindow(runtime, log, window_named("Clock")) {
    for (Timer* timer : {&fast, &slow, &off, &never}) {
      // The timer pointer is captured so one lambda serves all four. now is a member read at tick
      // time, so a test can point it at its own clock after construction.
      timer->on_tick = [this, timer] { note(timer->name() + "@" + std::to_string(now())); };
    }
  }

  // The virtual time the ticks are stamped with; set by the test.
  std::function<std::int64_t()> now = [] { return -1; };

  Timer fast{*this, named("fast"), kFastMs, true};
  Timer slow{*this, named("slow"), kSlowMs, true};
  Timer off{*this, named("off"), kOffMs, false};
  // Enabled but with interval 0; the first test expects it never to be armed.
  Timer never{*this, named("never"), 0, true};
};

// "name@ms" for first, first + interval_ms, ... up to `to`, the way the tick log writes them.
void append_ticks(std::vector<std::string>& out, const char* name, std::int64_t first,
                  int interval_ms, std::int64_t to) {
  // Includes `to` itself. When first is past `to`, nothing is appended.
  for (std::int64_t t = first; t <= to; t += interval_ms) {
    out.push_back(std::string(name) + "@" + std::to_string(t));
  }
}

// Creates the window (starting its timers) and forgets its Load in the log.
void create(ClockWindow& window, EventLog& log) {
  window.touch();
  log.clear();
}

class TimerTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    // Ties the stamps to the fixture's clock. Tests that build their own TestBackend set now
    // themselves.
    window.now = [this] { return clock.now_ms(); };
  }
  ClockWindow window{runtime, log};
};

TEST_F(TimerTest, EnabledTimerStartsWithItsWindowAndNotBefore) {
  // No window exists yet, so no timer is armed. Creation at 500 arms fast for 600 and slow for
  // 630, and advancing 130 more delivers both.
  clock.advance(500);
  EXPECT_FALSE(clock.armed(window.fast));
  EXPECT_THAT(log, IsEmpty());

  create(window, log);

  EXPECT_EQ(clock.next_due(window.fast), 500 + kFastMs);
  EXPECT_EQ(clock.next_due(window.slow), 500 + kSlowMs);
  EXPECT_FALSE(clock.armed(window.off));
  EXPECT_FALSE(clock.armed(window.never));
  clock.advance(kSlowMs);
  EXPECT_THAT(log, ElementsAreArray({"fast@" + std::to_string(500 + kFastMs),
                                     "slow@" + std::to_string(500 + kSlowMs)}));
}

// Time advanced in steps of this many milliseconds; the first step covers the whole run at once.
class TwoTimers : public TimerTest, public ::testing::WithParamInterface<std::int64_t> {
 protected:
  // Below 1300, so fast and slow never fall due at the same millisecond, and the expected order
  // has no ties.
  static constexpr std::int64_t kEnd = 1200;
};

TEST_P(TwoTimers, TickInTimeOrderHoweverTimeIsAdvanced) {
  const std::int64_t step = GetParam();
  std::vector<std::string> expected;
  // Scans every millisecond up to 1200: 12 fast ticks and 9 slow ones (the last at 1170), in time
  // order.
  for (std::int64_t t = 1; t <= kEnd; ++t) {
    if (t % kFastMs == 0) expected.push_back("fast@" + std::to_string(t));
    if (t % kSlowMs == 0) expected.push_back("slow@" + std::to_string(t));
  }

  // A separate backend so each step size starts from time 0 with its own runtime.
  TestBackend backend;
  EventLog ticks;
  ClockWindow clock_window{backend.runtime, ticks};
  clock_window.now = [&] { return backend.clock.now_ms(); };
  create(clock_window, ticks);

  for (std::int64_t done = 0; done < kEnd; done += step) {
    // std::min clamps the last step. With 90: thirteen steps reach 1170, then a final 30. With
    // 1200: one advance must still deliver all 21 ticks in order.
    backend.clock.advance(std::min(step, kEnd - done));
  }

  EXPECT_THAT(ticks, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Timer, TwoTimers,
                         ::testing::Values(std::int64_t{1200}, std::int64_t{1}, std::int64_t{90},
                                           std::int64_t{400}),
                         [](const auto& row) { return "AdvancingBy" + std::to_string(row.param); });

struct OffAndOn {
  std::int64_t off_at;
  std::int64_t on_at;
};

std::string row_label(const OffAndOn& row) {
  return "OffAt" + std::to_string(row.off_at) + "_OnAt" + std::to_string(row.on_at);
}
void PrintTo(const OffAndOn& row, std::ostream* out) {
  *out << row_label(row);
}

// {150,150} gives 250, 350, …, 850. {150,220} gives 320 … 820. {250,480} gives 100, 200, then 580,
// 680, 780, 880. {100,100}: the 100 tick runs before the switch-off, and the restart lands back on
// 200, 300, ….
const OffAndOn kOffAndOns[] = {{150, 150}, {150, 220}, {250, 480}, {100, 100}};

class TimerSwitchedOffAndOn : public TimerTest, public ::testing::WithParamInterface<OffAndOn> {};

TEST_P(TimerSwitchedOffAndOn, RestartsTheIntervalFromThatMoment) {
  const OffAndOn& c = GetParam();
  constexpr std::int64_t kEnd = 900;
  TestBackend backend;
  EventLog ticks;
  ClockWindow clock_window{backend.runtime, ticks};
  clock_window.now = [&] { return backend.clock.now_ms(); };
  // slow stays armed but logs nothing, so only fast appears in the expected list.
  clock_window.slow.on_tick = nullptr;
  create(clock_window, ticks);

  backend.clock.advance(c.off_at);
  // Runs as an event, as the front end would. The ASSERT checks that the program has not ended.
  ASSERT_TRUE(backend.runtime.dispatch([&] { clock_window.fast.set_enabled(false); }));
  backend.clock.advance(c.on_at - c.off_at);
  ASSERT_TRUE(backend.runtime.dispatch([&] { clock_window.fast.set_enabled(true); }));
  backend.clock.advance(kEnd - c.on_at);

  std::vector<std::string> expected;
  // A tick due exactly at off_at runs before the switch-off, so `to` is inclusive here.
  append_ticks(expected, "fast", kFastMs, kFastMs, c.off_at);
  append_ticks(expected, "fast", c.on_at + kFastMs, kFastMs, kEnd);
  EXPECT_THAT(ticks, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Timer, TimerSwitchedOffAndOn, ::testing::ValuesIn(kOffAndOns),
                         test::RowLabel{});

TEST_F(TimerTest, TimerDisabledInTheLayoutTicksOnceEnabled) {
  create(window, log);
  window.slow.on_tick = nullptr;
  window.fast.on_tick = nullptr;

  clock.advance(50);
  window.off.set_enabled(true);
  clock.advance(200);

  std::vector<std::string> expected;
  // Enabled at 50 with a 70 ms interval: off@120 and off@190; 260 is past 250.
  append_ticks(expected, "off", 50 + kOffMs, kOffMs, 250);
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST_F(TimerTest, ChangingTheIntervalRestartsItFromThatMoment) {
  create(window, log);
  window.slow.on_tick = nullptr;
  clock.advance(150);
  window.fast.set_interval(40);
  clock.advance(100);

  std::vector<std::string> expected;
  append_ticks(expected, "fast", kFastMs, kFastMs, 150);
  // fast ticked at 100. The 40 ms interval set at 150 counts from there: 190 and 230, with 270
  // past the end.
  append_ticks(expected, "fast", 190, 40, 250);
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST_F(TimerTest, IntervalOfZeroNeverTicksUntilGivenOne) {
  create(window, log);
  window.fast.set_enabled(false);
  window.slow.set_enabled(false);
  clock.advance(1000);
  EXPECT_THAT(log, IsEmpty());

  // never is already enabled, so an interval arms it from 1000: 1300 and 1600, with 1900 past
  // 1700.
  window.never.set_interval(300);
  clock.advance(700);
  EXPECT_THAT(log, ElementsAreArray({"never@1300", "never@1600"}));
}

class BusyTickHandler : public TimerTest, public ::testing::WithParamInterface<bool> {};

// The first tick at 100 holds a box open until 130. With the restart the next ticks are 230, 330,
// 430. Left alone they stay at 200, 300, 400, since the box closed before 200 fell due and no tick
// is owed.
TEST_P(BusyTickHandler, ThatSwitchesItsOwnTimerOffAndOnGetsAFreshInterval) {
  const bool restart = GetParam();
  // The first tick's handler takes kBusyMs (a message box held open), then maybe restarts its
  // own timer: the restart counts from the end of the handler, not from the tick.
  constexpr int kBusyMs = 30;
  constexpr std::int64_t kEnd = 450;
  TestBackend backend;
  EventLog ticks;
  ClockWindow clock_window{backend.runtime, ticks};
  clock_window.now = [&] { return backend.clock.now_ms(); };
  clock_window.slow.on_tick = nullptr;
  backend.messages.while_open = [&](std::string_view) { backend.clock.advance(kBusyMs); };
  clock_window.fast.on_tick = [&] {
    ticks.push_back("fast@" + std::to_string(backend.clock.now_ms()));
    // The first tick has already pushed its own entry, so size 1 means "first".
    if (ticks.size() > 1) return;  // only the first tick is slow
    backend.runtime.message_box("busy");
    if (restart) {
      clock_window.fast.set_enabled(false);
      clock_window.fast.set_enabled(true);
    }
  };
  create(clock_window, ticks);

  backend.clock.advance(kEnd);

  std::vector<std::string> expected = {"fast@" + std::to_string(kFastMs)};
  const std::int64_t second = restart ? kFastMs + kBusyMs + kFastMs : 2 * kFastMs;
  append_ticks(expected, "fast", second, kFastMs, kEnd);
  EXPECT_THAT(ticks, ElementsAreArray(expected));
  // The 30 ms spent inside the box count toward the outer advance of 450 rather than being added
  // to it.
  EXPECT_EQ(backend.clock.now_ms(), kEnd);
}

INSTANTIATE_TEST_SUITE_P(Timer, BusyTickHandler, ::testing::Bool(), [](const auto& row) {
  return row.param ? std::string("Restarted") : std::string("LeftAlone");
});

TEST_F(TimerTest, WindowObjectDestroyedWithItsTimersRunningLeavesNothingArmed) {
  {
    // Uses the fixture's runtime, so the runtime outlives this window object.
    ClockWindow short_lived{runtime, log};
    create(short_lived, log);
  }

  // The window and its timers were destroyed at the end of the block, so the empty log shows that
  // no tick reached them.
  clock.advance(10 * kFastMs);  // must not reach the timers that are gone

  EXPECT_THAT(log, IsEmpty());
}

}  // namespace
}  // namespace ql::rt

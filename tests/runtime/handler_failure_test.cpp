// A handler that fails with an exception ends only the event it belongs to: dispatch contains
// it and the program goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;

constexpr int kTickMs = 100;

// Outer's Click assigns inner, so inner's Click runs nested inside it and throws. The tick handler
// throws on every tick. The tests expect the runtime to contain each of these throws.
class FaultyWindow : public ProbeWindow {
 public:
  FaultyWindow(Runtime& runtime, EventLog& log)
      : ProbeWindow(runtime, log, window_named("Faulty")) {
    // Because inner's Click throws, the tests expect "outer.Click ends" never to be logged: the
    // failure unwinds through this handler as well.
    outer.on_click = [this] {
      note("outer.Click begins");
      inner.set_value(1);
      note("outer.Click ends");
    };
    inner.on_click = [this] {
      note("inner.Click fails");
      throw std::runtime_error("handler fault");
    };
    healthy.on_click = [this] { note("healthy.Click"); };
    tick.on_tick = [this] {
      note("tick");
      throw std::logic_error("tick fault");
    };
  }

  CheckBox outer{*this, named("outer")};
  CheckBox inner{*this, named("inner")};
  Button healthy{*this, named("healthy")};
  Timer tick{*this, named("tick"), kTickMs, true};
};

class HandlerFailureTest : public test::RuntimeTest {
 protected:
  FaultyWindow window{runtime, log};
};

TEST_F(HandlerFailureTest, FailureEndsTheEventButNotTheProgram) {
  // touch creates the window, which runs Load, and the clear drops the "Faulty.Load" entry so only
  // the event's own entries are compared.
  window.touch();
  log.clear();

  // True means the program is still running. "event goes on" is expected to be missing, so the
  // throw ends the whole event, lambda included, but nothing more.
  EXPECT_TRUE(run_event([&] {
    window.outer.set_value(1);
    log.push_back("event goes on");
  }));
  window.healthy.user_click();

  EXPECT_THAT(log, ElementsAre("outer.Click begins", "inner.Click fails", "healthy.Click"));
  EXPECT_FALSE(runtime.ended());
  // The assignments made before the failure stand.
  EXPECT_EQ(window.outer.value(), 1);
  EXPECT_EQ(window.inner.value(), 1);
}

TEST_F(HandlerFailureTest, FailingTickHandlerKeepsTicking) {
  window.touch();
  log.clear();

  // Each of the three due ticks throws logic_error, yet each one is logged and the timer stays
  // armed afterwards.
  clock.advance(3 * kTickMs);

  EXPECT_THAT(log, ElementsAre("tick", "tick", "tick"));
  EXPECT_TRUE(clock.armed(window.tick));
}

TEST_F(HandlerFailureTest, FailingLoadLeavesTheWindowCreatedWithoutASecondLoad) {
  // Load throws before show can finish.
  window.on_load = [] { throw std::runtime_error("load fault"); };

  EXPECT_TRUE(run_event([&] { window.show(); }));
  EXPECT_TRUE(window.created());
  // The window already exists, so this second show logs no second "Faulty.Load" and still makes
  // the window visible.
  window.show();

  EXPECT_TRUE(window.visible());
  EXPECT_THAT(log, ElementsAre("Faulty.Load"));
}

}  // namespace
}  // namespace ql::rt

// The end of the program while the driver's thread is inside the interrupt routine: with the call
// trace and the session log in front of the cards, as in the program, and a QL60258_close that
// fails (so the cards go on interrupting), the panel's end waits for the call under way before
// the decorators and the cards go away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/global_state.h"
#include "driver/call_trace.h"
#include "driver/trace_line.h"
#include "driver/trace_sink.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "session_log/session_log.h"
#include "simulator/simulated_cards.h"
#include "tests/session_log/logged_panel.h"
#include "tests/session_log/memory_row_sink.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

// Long enough for an end that does not wait to have run many times over; short against the
// link's own bound.
constexpr auto kHold = 300ms;

// A session log in memory over `driver`, as the program opens one over its trace.
std::unique_ptr<session_log::SessionLog> memory_log(CardDriver& driver,
                                                    test::VirtualLogClock& log_clock) {
  auto opened = session_log::SessionLog::over(
      std::make_unique<test::MemoryRowSink>(std::make_shared<test::RowStore>()), driver,
      {"ql60258-panel", "test", "simulated cards"}, log_clock);
  // A test that cannot open its log stops here (the value of a failed result throws).
  if (!opened) ADD_FAILURE() << opened.error().message;
  return std::move(opened).value();
}

// A trace sink that holds the first line of the interrupt routine's thread inside the trace (the
// call is then under way in every decorator) until the panel's driver link has begun to end, and
// then until the test says the end is over or kHold has passed.
class HoldingSink final : public TraceSink {
 public:
  void write_line(std::string_view line) override {
    if (line.starts_with(kIrqMark) && !holding_started_.exchange(true)) hold();
  }

  void wait_until_held() { held_.wait(); }
  void link_end_returned() { link_end_returned_.store(true); }
  bool link_ended_during_the_call() const { return seen_end_.load(); }

 private:
  void hold() {
    held_.count_down();
    while (global().driver.load() != nullptr) std::this_thread::sleep_for(1ms);
    const auto deadline = std::chrono::steady_clock::now() + kHold;
    while (!link_end_returned_.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    seen_end_.store(link_end_returned_.load());
  }

  std::atomic<bool> holding_started_{false};
  std::latch held_{1};
  std::atomic<bool> link_end_returned_{false};
  std::atomic<bool> seen_end_{false};
};

TEST(ProgramEnd, WaitsForTheInterruptRoutineBeforeTheDriverStackGoesAway) {
  // Declared in the program's order: the cards and the trace, the session log, then the panel.
  rt::VirtualClock window_clock;
  rt::RecordingMessages messages;
  auto clock = std::make_shared<sim::ManualClock>();
  sim::SimulatedCards cards({0, 1}, clock, sim::Delivery::Manual);
  HoldingSink sink;
  TracingDriver tracing(cards, sink);
  test::VirtualLogClock log_clock(window_clock);
  const std::unique_ptr<session_log::SessionLog> log = memory_log(tracing, log_clock);
  std::optional<PanelAssembly> assembly(std::in_place, window_clock, messages, log->driver());
  Panel& panel = assembly->panel();
  ASSERT_TRUE(assembly->start());

  // The fastest TC interrupts the guard lets through: the timer runs before they are switched on.
  panel.timer().reload_value0.set_text("0");
  panel.timer().Cmd_set0.user_click();
  panel.timer().start_tc.user_click();
  panel.interrupt().tc1.user_click();
  panel.interrupt().enable_irq.user_click();
  cards.backdoor().fail("QL60258_close", 5, sim::FaultRepeat::Always);
  panel.main().Quit.user_click();
  ASSERT_TRUE(assembly->runtime().ended());
  EXPECT_EQ(panel.close_status(), 5);

  // The card interrupts after the close; the driver's thread is inside the routine when the
  // program ends.
  clock->advance(2ms);
  std::thread interrupt([&cards] { cards.deliver_interrupts(); });
  sink.wait_until_held();
  assembly.reset();
  sink.link_end_returned();
  interrupt.join();

  EXPECT_FALSE(sink.link_ended_during_the_call());
  EXPECT_EQ(global().tc_irq_count[1].load(), 1);
}

// Counts the trace's lines instead of keeping them: a storm of interrupts writes many.
class CountingSink final : public TraceSink {
 public:
  void write_line(std::string_view) override { lines_.fetch_add(1); }
  long lines() const { return lines_.load(); }

 private:
  std::atomic<long> lines_{0};
};

// The same end on the cards' own delivery thread in real time, at the fastest TC interrupt rate,
// a few times over: under the sanitizers a call still inside a decorator that is gone shows.
TEST(ProgramEnd, EndsCleanlyWhileTheCardsStormOnTheirOwnThread) {
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    rt::VirtualClock window_clock;
    rt::RecordingMessages messages;
    sim::SimulatedCards cards({0, 1});
    CountingSink sink;
    TracingDriver tracing(cards, sink);
    test::VirtualLogClock log_clock(window_clock);
    const std::unique_ptr<session_log::SessionLog> log = memory_log(tracing, log_clock);
    PanelAssembly assembly(window_clock, messages, log->driver());
    Panel& panel = assembly.panel();
    ASSERT_TRUE(assembly.start());

    panel.timer().reload_value0.set_text("0");
    panel.timer().Cmd_set0.user_click();
    panel.timer().start_tc.user_click();
    panel.interrupt().tc1.user_click();
    panel.interrupt().enable_irq.user_click();
    const auto storming = std::chrono::steady_clock::now() + 2s;
    while (global().tc_irq_count[1].load() < 100 && std::chrono::steady_clock::now() < storming) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(global().tc_irq_count[1].load(), 100);
    cards.backdoor().fail("QL60258_close", 5, sim::FaultRepeat::Always);
    panel.main().Quit.user_click();
    EXPECT_EQ(panel.close_status(), 5);
    // Everything goes away in the program's order from here, with the card still interrupting.
  }
}

}  // namespace
}  // namespace ql

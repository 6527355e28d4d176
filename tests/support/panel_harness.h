// The panel over the test back end and simulated cards, for window tests.
//
// Everything runs on the test's thread: the runtime's timers tick on a virtual clock, the cards
// run on a manual clock, and interrupts are delivered by advance() on the same thread, so every
// test is exact and repeatable. Every driver call goes through a recording trace, one line per
// call in the form `QL60258_point_set(1, 2, 3, 1) = 0`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "driver/call_trace.h"
#include "driver/trace_sink.h"
#include "runtime/testing/test_backend.h"
#include "simulator/simulated_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/timer/t_c_simple.h"

namespace ql::test {

// The trace line of one driver call: call("QL60258_point_set", "1, 2, 3, 1") is
// "QL60258_point_set(1, 2, 3, 1) = 0".
inline std::string call(const std::string& routine, const std::string& arguments, int status = 0) {
  return routine + "(" + arguments + ") = " + std::to_string(status);
}

class PanelHarness {
 public:
  explicit PanelHarness(std::vector<CardNo> cards = {0, 1});

  // Runs the start-up (creates and shows the main window). False when start-up ended the program.
  bool start();

  // Lets `ms` milliseconds pass, one millisecond at a time: the cards' time moves, the interrupts
  // that become due are delivered, then the window timers due at that moment tick.
  void advance(std::int64_t ms);

  // The trace lines recorded since the last take.
  std::vector<std::string> take_calls() { return trace.take(); }
  // Only the lines of calls to `routine` (e.g. "QL60258_config_set"), since the last take.
  std::vector<std::string> take_calls(const std::string& routine);
  // The message box prompts shown since the last take.
  std::vector<std::string> take_messages() { return backend.messages.take(); }

  FrmMain& main() { return panel.main(); }
  FrmInterrupt& interrupt() { return panel.interrupt(); }
  TcSimple& timer() { return panel.timer(); }
  sim::Backdoor backdoor() { return sim.backdoor(); }

  rt::TestBackend backend;
  std::shared_ptr<sim::ManualClock> card_clock = std::make_shared<sim::ManualClock>();
  sim::SimulatedCards sim;
  MemoryTraceSink trace;
  TracingDriver driver{sim, trace};
  DriverLink link{driver};
  Global& global = link.shared();
  Panel panel;
};

}  // namespace ql::test

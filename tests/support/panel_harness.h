// The panel over the test back end and simulated cards, for window tests.
//
// Everything runs on the test's thread: the runtime's timers tick on a virtual clock, the cards
// run on a manual clock, and interrupts are delivered by advance() on the same thread, so every
// test is exact and repeatable. Every driver call goes through a recording trace, one line per
// call in the form `QL60258_point_set(1, 2, 3, 1) = 0`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/global_state.h"
#include "driver/trace_sink.h"
#include "runtime/model/runtime.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "simulator/simulated_cards.h"
#include "tests/support/test_time.h"
#include "tests/support/traced_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace ql::test {

// The trace line of one driver call: call("QL60258_point_set", "1, 2, 3, 1") is
// "QL60258_point_set(1, 2, 3, 1) = 0".
inline std::string call(const std::string& routine, const std::string& arguments, int status = 0) {
  return routine + "(" + arguments + ") = " + std::to_string(status);
}

class PanelHarness {
 public:
  explicit PanelHarness(std::vector<CardNo> card_numbers = {0, 1});

  // Runs the start-up (creates and shows the main window). False when start-up ended the program.
  bool start() { return assembly.start(); }

  // Lets `ms` milliseconds pass on both clocks (TestTime::advance).
  void advance(std::int64_t ms) { time.advance(ms); }

  // The trace lines recorded since the last take.
  std::vector<std::string> take_calls() { return trace.take(); }
  // Only the lines of calls to `routine` (a whole name such as "QL60258_config_set", or a family
  // such as "QL60258_IRQ_"; driver/trace_line.h), since the last take.
  std::vector<std::string> take_calls(const std::string& routine);
  // The message box prompts shown since the last take.
  std::vector<std::string> take_messages() { return messages.take(); }

  FrmMain& main() { return panel.main(); }
  FrmInterrupt& interrupt() { return panel.interrupt(); }
  TcSimple& timer() { return panel.timer(); }
  sim::Backdoor backdoor() { return sim.backdoor(); }

  rt::VirtualClock window_clock;
  rt::RecordingMessages messages;
  TracedCards cards;
  sim::SimulatedCards& sim = cards.sim;
  MemoryTraceSink& trace = cards.trace;
  PanelAssembly assembly{window_clock, messages, cards.driver};
  rt::Runtime& runtime = assembly.runtime();
  Global& global = assembly.shared();
  Panel& panel = assembly.panel();
  TestTime time{*cards.clock, window_clock, &cards.sim};
};

}  // namespace ql::test

// The panel put together: the one way the program, the test fixtures and the benchmark build it.
//
//   toolkit (timers, message box) ──> Runtime ──> Panel (FrmMain, FrmInterrupt, TcSimple)
//   driver ──> DriverLink (the shared state, for irq_service) ──┘
//
// The caller owns the toolkit and the driver, and with them the panel's two clocks: the toolkit's
// timers (Qt's, or the test back end's virtual clock) run the windows, and the driver's cards keep
// their own time (real time, or a test's manual clock). Both must outlive the assembly. The parts
// are made in the order above and go away in reverse: the windows and their timers first, then
// the link (whose end waits for any interrupt routine call still inside the driver), then the
// runtime. The driver and every decorator in front of it must therefore outlive the assembly.
//
// Something every panel gets (another observer of the windows, say) is wired here; what reaches
// the driver is decided by the driver the caller hands in (app/driver_stack.h for the program).
#pragma once

#include <chrono>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "driver/card_driver.h"
#include "runtime/model/hosts.h"
#include "runtime/model/runtime.h"
#include "windows/panel.h"

namespace ql {

class PanelAssembly {
 public:
  PanelAssembly(rt::TimerHost& timers, rt::MessageHost& messages, CardDriver& driver);
  PanelAssembly(const PanelAssembly&) = delete;
  PanelAssembly& operator=(const PanelAssembly&) = delete;

  // Runs the start-up (creates and shows the main window). False when start-up ended the program;
  // runtime().exit_code() then says how.
  bool start() { return panel_.start(); }

  // Ends the driver link before the assembly goes away (DriverLink::unlink): true once no
  // interrupt routine call is inside the driver any more, false when one still is after `bound`.
  bool unlink_driver(std::chrono::milliseconds bound = kUnlinkBound) { return link_.unlink(bound); }

  rt::Runtime& runtime() { return runtime_; }
  Panel& panel() { return panel_; }
  Global& shared() { return link_.shared(); }
  CardDriver& driver() { return link_.driver(); }

 private:
  rt::Runtime runtime_;
  DriverLink link_;
  Panel panel_;
};

}  // namespace ql

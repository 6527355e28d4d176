// The panel: the three windows of the program over one driver, one runtime and the shared data.
//
// The windows reach each other through the panel (the main window touches the Interrupt window's
// indicator at the end of start-up, the Interrupt window writes the main and Timer windows'
// status labels, and so on). Each window is created lazily by the runtime on first touch.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/global_state.h"
#include "core/selected_card.h"
#include "core/status.h"
#include "driver/card_driver.h"
#include "runtime/model/runtime.h"
#include "windows/interrupt/irq_record.h"

namespace ql {

class FrmMain;
class FrmInterrupt;
class TcSimple;

class Panel {
 public:
  Panel(rt::Runtime& runtime, CardDriver& driver, Global& global);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // Creates and shows the main window, which runs the start-up of the whole program. Returns false
  // when start-up ended the program (runtime().exit_code() then says how).
  bool start();

  rt::Runtime& runtime() const { return runtime_; }
  CardDriver& driver() const { return driver_; }
  Global& global() const { return global_; }

  FrmMain& main() const { return *main_; }
  FrmInterrupt& interrupt() const { return *interrupt_; }
  TcSimple& timer() const { return *timer_; }

  // The current card as the main window's card selector text gives it, read afresh (the main and
  // Interrupt windows address every driver call and table access through it). The text is
  // converted again only when it has changed since the last read: the input monitor asks 48
  // times a tick.
  SelectedCard selected() const;

  // What QL60258_close returned when the quit sequence closed the driver; empty until then. The
  // design ignores it; the program says on stderr when it failed (the driver may still be
  // calling the interrupt routine).
  std::optional<Status32> close_status() const { return close_status_; }
  void set_close_status(Status32 status) { close_status_ = status; }

  // What the panel has done to each card's interrupt, kept for the whole run (the Interrupt
  // window's boxes start afresh when the window is re-created; the cards do not).
  IrqRecord& irq_record() { return irq_record_; }
  const IrqRecord& irq_record() const { return irq_record_; }

 private:
  rt::Runtime& runtime_;
  CardDriver& driver_;
  Global& global_;
  std::unique_ptr<FrmMain> main_;
  std::unique_ptr<FrmInterrupt> interrupt_;
  std::unique_ptr<TcSimple> timer_;
  std::optional<Status32> close_status_;
  IrqRecord irq_record_;
  // The selector text's change count that selected_ was converted from.
  mutable std::uint64_t selector_changes_ = 0;
  mutable SelectedCard selected_ = selected_card("");
};

}  // namespace ql

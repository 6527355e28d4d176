// The panel: the three windows of the program over one driver, one runtime and the shared data.
//
// The windows reach each other through the panel (the main window touches the Interrupt window's
// indicator at the end of start-up, the Interrupt window writes the main and Timer windows'
// status labels, and so on). Each window is created lazily by the runtime on first touch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/global_state.h"
#include "core/selected_card.h"
#include "core/status.h"
#include "driver/card_driver.h"
#include "runtime/model/runtime.h"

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

 private:
  rt::Runtime& runtime_;
  CardDriver& driver_;
  Global& global_;
  std::unique_ptr<FrmMain> main_;
  std::unique_ptr<FrmInterrupt> interrupt_;
  std::unique_ptr<TcSimple> timer_;
  // The selector text's change count that selected_ was converted from.
  mutable std::uint64_t selector_changes_ = 0;
  mutable SelectedCard selected_ = selected_card("");
};

}  // namespace ql

// The whole panel on the Qt front end, wired the way the program wires it, over simulated cards
// behind a call trace kept in memory.
//
// The cards run on a manual clock and deliver interrupts only when asked, so nothing moves unless
// a test moves it. Ending the program ends this panel for good: a test that ends it builds a
// fresh one (the QApplication stays for the whole run).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "core/global_state.h"
#include "driver/trace_sink.h"
#include "runtime/model/runtime.h"
#include "runtime/qt/qt_front_end.h"
#include "simulator/clock.h"
#include "simulator/simulated_cards.h"
#include "tests/qt/widget_events.h"
#include "tests/support/traced_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace ql::test {

struct PanelOnScreen {
  // The front end comes first so that it outlives the runtime and the windows.
  rt::QtFrontEnd front_end;
  TracedCards traced{{0, 1}};
  PanelAssembly assembly{front_end, front_end, traced.driver};

  sim::ManualClock& card_clock = *traced.clock;
  sim::SimulatedCards& cards = traced.sim;
  MemoryTraceSink& trace = traced.trace;
  rt::Runtime& runtime = assembly.runtime();
  Global& global = assembly.shared();
  Panel& panel = assembly.panel();

  QWidget* widget(const rt::Control& control) const { return front_end.widget(control); }
  QWidget* widget(const rt::Window& window) const { return front_end.widget(window); }

  // Makes the main window the active one, as a user's click on it would: keyboard shortcuts
  // reach only the active window.
  bool activate_main() {
    QWidget* top = widget(panel.main());
    if (top == nullptr) return false;
    top->activateWindow();
    QApplication::setActiveWindow(top);
    return QTest::qWaitForWindowActive(top);
  }
};

}  // namespace ql::test

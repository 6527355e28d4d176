// One widget per control: which Qt widget stands for which kind of control, and how the model's
// current state is shown on it.
#pragma once

#include "runtime/model/control.h"

class QWidget;

namespace ql::rt::qt {

// Creates the widget of a control (nullptr for kinds without one: menu items, timers) with its
// fixed appearance from the layout: object name, place, font, colours, alignment, tooltip,
// picture and the fixed entries of a list selector. The state comes from show_state().
QWidget* make_control_widget(const Control& control, QWidget* parent);

// Shows the control's current state (caption, visibility, value, entry, items, text) on its
// widget without touching the window, with the widget's signals blocked so that nothing is
// reported back to the model. A widget that already shows a value is left alone, so the text
// cursor of a box the user is typing in stays where it is.
void show_state(const Control& control, QWidget& widget);

}  // namespace ql::rt::qt

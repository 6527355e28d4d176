// How the panel tells its user something outside the windows' own displays: every text goes to
// stderr with the program's name, and where someone can answer a message box, into one too. On
// the offscreen platform (an unattended run, a test) nobody sees the screen: no box is shown
// there, and the program goes on as if OK had been pressed.
#pragma once

#include <string_view>

#include "runtime/qt/qt_front_end.h"

namespace ql::app {

// "ql60258-panel: <text>" on stderr, as a line of its own.
void say(std::string_view text);

// Whether a message box can be answered: false on the offscreen platform. Needs the application.
bool boxes_can_be_answered();

// say(text), then, where a box can be answered, a modal critical box with the text (for messages
// outside the window model: before the panel exists, or beside it).
void tell(std::string_view text);

// The window model's message boxes in the program: each prompt also said on stderr; no box where
// none can be answered.
rt::QtFrontEnd::MessageBoxes program_message_boxes();

}  // namespace ql::app

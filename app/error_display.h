// Texts of the program's own in the main window's error display, beside the status codes the
// windows report there.
#pragma once

#include <string>

#include "windows/main/frm_main.h"

namespace ql::app {

// Shows `text` until the next error report replaces it: the display's 5 s clearing is switched
// off for it, as the news that an output has stopped must not vanish unread.
void show_until_next_report(FrmMain& main, const std::string& text);

}  // namespace ql::app

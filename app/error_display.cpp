/*
 * Disables Timer2 before setting the caption, so the text is not cleared.
 */
#include "app/error_display.h"

namespace ql::app {

void show_until_next_report(FrmMain& main, const std::string& text) {
  main.Timer2.set_enabled(false);
  main.error.set_caption(text);
}

}  // namespace ql::app

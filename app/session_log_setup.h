// The session log as the program sets it up: opened when the command line asks for one, shown in
// the main window's error display when it stops, and reachable from the File menu.
#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "driver/card_driver.h"
#include "runtime/qt/qt_front_end.h"
#include "session_log/session_log.h"
#include "windows/main/frm_main.h"

namespace ql::app {

// What the start row says the panel runs on: "simulated cards 0, 1" (with the failures and
// defects planted in them), "libQL60258.so from the system's library search", or the library's
// path.
std::string driver_description(const Options& options);

// The session log the command line asks for, in front of `driver`; nullptr without --log. A log
// that cannot be opened or written is nullptr too: the reason is on stderr and, where someone can
// see it, in a message box, and the panel runs without a log.
std::unique_ptr<session_log::SessionLog> open_session_log(const Options& options,
                                                          CardDriver& driver,
                                                          session_log::LogClock& clock);

// "Session log stopped: No space left on device" in the main window's error display. It stays
// until the next error report replaces it (the display's 5 s clearing is switched off for it).
void show_in_error_display(FrmMain& main, const session_log::WriteFailure& failure);

// Opens a folder with the desktop's standard file opener; false when it could not.
using FolderOpener = std::function<bool(const QUrl& folder)>;
FolderOpener desktop_opener();

// Adds "Open log folder" to the main window's File menu, above Quit, once the window exists. It
// opens the folder of `log_file` with `opener`; when that fails, a message box names the folder.
void add_open_log_folder(rt::QtFrontEnd& front_end, FrmMain& main,
                         const std::filesystem::path& log_file,
                         FolderOpener opener = desktop_opener());

}  // namespace ql::app

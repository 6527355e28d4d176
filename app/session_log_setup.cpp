/*
 * Sets up the session log for the program. driver_description makes the start-row text from
 * Options. open_session_log opens the log in front of the driver or reports why it cannot.
 * show_in_error_display and add_open_log_folder give the log its place in the main window. An open
 * failure goes to stderr and, off the offscreen platform, into a message box; the panel then runs
 * without a log.
 */
#include "app/session_log_setup.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <system_error>

#include "base/program_name.h"
#include "runtime/model/runtime.h"

namespace ql::app {

namespace {

constexpr const char* kOpenLogFolder = "Open log folder";

// A message box on the screen, where there is one: on the offscreen platform nobody could see it
// or press its OK.
void tell_on_screen(const std::string& text) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  QMessageBox::critical(nullptr, QString::fromUtf8(rt::kApplicationTitle),
                        QString::fromStdString(text));
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
  // With the error code, absolute() does not throw; if it returns an empty path, the folder is
  // taken from the path as given.
  std::error_code ignored;
  const std::filesystem::path whole = std::filesystem::absolute(file, ignored);
  return (whole.empty() ? file : whole).parent_path();
}

}  // namespace

std::string driver_description(const Options& options) {
  if (options.simulate) {
    std::string text = "simulated cards";
    // The first number follows a space and later ones follow ", ", so cards {0, 1} give "simulated
    // cards 0, 1".
    const char* separator = " ";
    for (const CardNo card : options.simulated_cards) {
      text += separator + std::to_string(card);
      separator = ", ";
    }
    if (options.simulated_cards.empty()) text += " (none)";
    for (const SimulatedFault& fault : options.faults) {
      text += "; " + fault.routine + " always returns " + std::to_string(fault.status);
    }
    for (const launch::SimulatedDefect& defect : options.defects) {
      // A defect is described only by its card number.
      text += "; a defect on card " + std::to_string(defect.card);
    }
    return text;
  }
  if (options.driver_path) return *options.driver_path;
  return "libQL60258.so from the system's library search";
}

std::unique_ptr<session_log::SessionLog> open_session_log(const Options& options,
                                                          CardDriver& driver,
                                                          session_log::LogClock& clock) {
  // Without --log nothing is opened, and the caller uses the driver directly.
  if (!options.log_file) return nullptr;
  const session_log::StartInfo start{std::string(kPanelProgramName), QL_PANEL_VERSION,
                                     driver_description(options)};
  auto opened = session_log::SessionLog::open(*options.log_file, driver, start, clock);
  if (opened) return std::move(opened).value();
  // The open error is reported and then the function returns nullptr instead of failing, so the
  // panel still starts.
  const std::string text = opened.error().message + "; the panel runs without a session log";
  std::fprintf(stderr, "%s\n", diagnostic(kPanelProgramName, text).c_str());
  tell_on_screen(text);
  return nullptr;
}

void show_in_error_display(FrmMain& main, const session_log::WriteFailure& failure) {
  // Timer2 is disabled first so that the display's clearing does not erase the message.
  main.Timer2.set_enabled(false);
  main.error.set_caption("Session log stopped: " + failure.reason);
}

FolderOpener desktop_opener() {
  return [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

void add_open_log_folder(rt::QtFrontEnd& front_end, FrmMain& main,
                         const std::filesystem::path& log_file, FolderOpener opener) {
  QWidget* window = front_end.widget(main);
  QAction* quit = front_end.action(main.Quit);
  auto* file_menu =
      window != nullptr
          ? window->findChild<QMenu*>(QString::fromStdString(main.mFile.object_name()))
          : nullptr;
  // The widget, the File menu or the Quit action may be missing; then no entry is added and
  // nothing is reported.
  if (file_menu == nullptr || quit == nullptr) return;

  // The entry is a child of the menu, which owns and deletes it.
  auto* entry = new QAction(QString::fromUtf8(kOpenLogFolder), file_menu);
  entry->setObjectName("OpenLogFolder");
  file_menu->insertAction(quit, entry);
  // Both insertions go before Quit, giving the order: entry, separator, Quit.
  file_menu->insertSeparator(quit);

  // The folder is worked out once and captured by value, since the log_file reference is not kept
  // past this call.
  const std::filesystem::path folder = folder_of(log_file);
  QObject::connect(entry, &QAction::triggered, entry, [&main, folder, opener] {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    // When the opener fails, the message box is dispatched through the window runtime instead of
    // being shown from inside the menu handler.
    if (opener(url)) return;
    rt::Runtime& runtime = main.runtime();
    runtime.dispatch([&runtime, &folder] {
      runtime.message_box("The log folder " + folder.string() +
                          " cannot be opened with the desktop's file opener.");
    });
  });
}

}  // namespace ql::app

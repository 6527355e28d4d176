// The QL-60258 test panel.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/driver_status_line.h"
#include "app/quit_on_signal.h"
#include "app/session_log_setup.h"
#include "base/program_name.h"
#include "launch/driver_stack.h"
#include "runtime/model/runtime.h"
#include "runtime/qt/qt_front_end.h"
#include "session_log/log_clock.h"
#include "session_log/session_log.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"

namespace {

constexpr int kDriverUnavailable = 1;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(ql::kPanelProgramName));
  QApplication::setApplicationVersion(QL_PANEL_VERSION);

  const ql::app::ParsedCommandLine command_line =
      ql::app::parse_command_line(ql::app::arguments_keeping_bytes(argc, argv));
  if (!command_line) {
    const ql::app::EarlyExit& early = command_line.error();
    std::fputs(early.text.c_str(), early.exit_code == 0 ? stdout : stderr);
    return early.exit_code;
  }

  ql::Result<ql::launch::DriverStack> made =
      ql::launch::make_driver_stack(*command_line, ql::kPanelProgramName);
  if (!made) {
    std::fprintf(stderr, "%s\n", ql::diagnostic(ql::kPanelProgramName, made.error()).c_str());
    // On the offscreen platform nobody could see the box or press its OK: stderr says it all.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QMessageBox::critical(nullptr, QString::fromUtf8(ql::rt::kApplicationTitle),
                            QString::fromStdString(made.error()));
    }
    return kDriverUnavailable;
  }
  const ql::launch::DriverStack& stack = *made;

  // With --log the panel's calls go through the session log on their way to the driver.
  ql::session_log::SystemLogClock log_clock;
  const std::unique_ptr<ql::session_log::SessionLog> session_log =
      ql::app::open_session_log(*command_line, stack.driver(), log_clock);
  ql::CardDriver& driver = session_log ? session_log->driver() : stack.driver();

  // Nobody must take a simulated card for a real one: the log says it, and so does the window.
  const std::string driver_line = command_line->simulate
                                      ? ql::app::simulated_cards_line(command_line->simulated_cards)
                                      : ql::app::driver_library_line(stack.library_path);
  std::fprintf(stderr, "%s\n", driver_line.c_str());

  // The front end comes first so that it outlives the windows it draws.
  ql::rt::QtFrontEnd front_end;
  front_end.set_status_strip(driver_line, std::string(ql::app::kDriverLineDescription));
  ql::PanelAssembly assembly(front_end, front_end, driver);
  ql::app::QuitOnSignal quit_on_signal([&assembly] { assembly.panel().main().Quit.user_click(); });
  if (session_log) {
    session_log->on_failure([&assembly](const ql::session_log::WriteFailure& failure) {
      ql::app::show_in_error_display(assembly.panel().main(), failure);
    });
  }

  const bool running = assembly.start();
  if (running && session_log) {
    ql::app::add_open_log_folder(front_end, assembly.panel().main(), *command_line->log_file);
  }
  const int exit_code = running ? QApplication::exec() : assembly.runtime().exit_code();
  if (session_log) session_log->end(exit_code);
  return exit_code;
}

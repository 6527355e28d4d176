// The QL-60258 test panel.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/driver_stack.h"
#include "app/driver_status_line.h"
#include "app/quit_on_signal.h"
#include "base/program_name.h"
#include "runtime/model/runtime.h"
#include "runtime/qt/qt_front_end.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"

namespace {

constexpr int kDriverUnavailable = 1;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(ql::kProgramName));
  QApplication::setApplicationVersion(QL_PANEL_VERSION);

  const ql::app::ParsedCommandLine command_line =
      ql::app::parse_command_line(QApplication::arguments());
  if (!command_line) {
    const ql::app::EarlyExit& early = command_line.error();
    std::fputs(early.text.c_str(), early.exit_code == 0 ? stdout : stderr);
    return early.exit_code;
  }

  ql::Result<ql::app::DriverStack> made = ql::app::make_driver_stack(*command_line);
  if (!made) {
    std::fprintf(stderr, "%s\n", ql::diagnostic(made.error()).c_str());
    // On the offscreen platform nobody could see the box or press its OK: stderr says it all.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QMessageBox::critical(nullptr, QString::fromUtf8(ql::rt::kApplicationTitle),
                            QString::fromStdString(made.error()));
    }
    return kDriverUnavailable;
  }
  const ql::app::DriverStack& stack = *made;

  // Nobody must take a simulated card for a real one: the log says it, and so does the window.
  const std::string driver_line = command_line->simulate
                                      ? ql::app::simulated_cards_line(command_line->simulated_cards)
                                      : ql::app::driver_library_line(stack.library_path);
  std::fprintf(stderr, "%s\n", driver_line.c_str());

  // The front end comes first so that it outlives the windows it draws.
  ql::rt::QtFrontEnd front_end;
  front_end.set_status_strip(driver_line, std::string(ql::app::kDriverLineDescription));
  ql::PanelAssembly assembly(front_end, front_end, stack.driver());
  ql::app::QuitOnSignal quit_on_signal([&assembly] { assembly.panel().main().Quit.user_click(); });
  return assembly.start() ? QApplication::exec() : assembly.runtime().exit_code();
}

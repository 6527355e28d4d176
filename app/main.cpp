// The QL-60258 test panel.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/command_line.h"
#include "app/quit_on_signal.h"
#include "core/global_state.h"
#include "launch/driver_stack.h"
#include "runtime/model/runtime.h"
#include "runtime/qt/qt_front_end.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"

namespace {

constexpr int kDriverUnavailable = 1;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("ql60258-panel");
  QApplication::setApplicationVersion(QL_PANEL_VERSION);

  const ql::app::ParsedCommandLine command_line =
      ql::app::parse_command_line(QApplication::arguments());
  if (!command_line.options) {
    std::fputs(command_line.text.c_str(), command_line.exit_code == 0 ? stdout : stderr);
    return command_line.exit_code;
  }

  ql::launch::DriverStack stack =
      ql::launch::make_driver_stack(*command_line.options, "ql60258-panel");
  if (!stack.ok()) {
    std::fprintf(stderr, "ql60258-panel: %s\n", stack.error.c_str());
    // On the offscreen platform nobody could see the box or press its OK: stderr says it all.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QMessageBox::critical(nullptr, QString::fromUtf8(ql::rt::kApplicationTitle),
                            QString::fromStdString(stack.error));
    }
    return kDriverUnavailable;
  }

  ql::Global& shared = ql::global();
  shared.driver = &stack.driver();

  int exit_code = 0;
  {
    ql::rt::QtFrontEnd front_end;
    ql::rt::Runtime runtime(front_end, front_end);
    front_end.attach(runtime);
    ql::Panel panel(runtime, stack.driver(), shared);
    ql::app::QuitOnSignal quit_on_signal([&panel] { panel.main().Quit.user_click(); });

    exit_code = panel.start() ? QApplication::exec() : runtime.exit_code();
  }

  shared.driver = nullptr;
  return exit_code;
}

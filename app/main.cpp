// The QL-60258 test panel.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/driver_status_line.h"
#include "app/quit_on_signal.h"
#include "app/session_log_setup.h"
#include "app/trace_setup.h"
#include "app/user_message.h"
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

using ql::app::say;

}  // namespace

int main(int argc, char* argv[]) {
  // Parsed before the GUI starts: help, version and usage errors need no display.
  const ql::app::ParsedCommandLine command_line =
      ql::app::parse_command_line(ql::app::arguments_keeping_bytes(argc, argv));
  if (!command_line) {
    const ql::app::EarlyExit& early = command_line.error();
    std::fputs(early.text.c_str(), early.exit_code == 0 ? stdout : stderr);
    return early.exit_code;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(ql::kPanelProgramName));
  QApplication::setApplicationVersion(QL_PANEL_VERSION);

  ql::Result<ql::launch::DriverStack> made =
      ql::launch::make_driver_stack(*command_line, ql::kPanelProgramName);
  if (!made) {
    ql::app::tell(made.error());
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
  front_end.set_message_boxes(ql::app::program_message_boxes());
  ql::PanelAssembly assembly(front_end, front_end, driver);
  // A stop request answers an open message box first, as OK would, and quits once its handler
  // has gone on: a start-up failure then ends with its own exit status, not the quit's 0.
  ql::app::QuitOnSignal quit_on_signal([&front_end, &assembly] {
    front_end.answer_boxes_then([&assembly] { assembly.panel().main().Quit.user_click(); });
  });
  if (stack.tracing) ql::app::report_trace_failures(*stack.tracing, assembly.panel().main());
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
  const std::optional<ql::Status32> closed = assembly.panel().close_status();
  if (closed && *closed != 0) {
    say("QL60258_close failed with status " + std::to_string(*closed) +
        ": the driver may not have closed (its interrupts may still be on)");
  }
  if (session_log) session_log->end(exit_code);
  if (stack.tracing) {
    // A line that failed after the last call on this thread: said on stderr only, the windows
    // are gone.
    stack.tracing->on_failure([](const ql::TraceFailure& failure) { say(failure.message); });
    stack.tracing->report_failure();
  }

  // Everything the interrupt routine uses (the session log, the trace, the driver) goes away after
  // the link has ended: no call of the routine is inside the driver any more, none starts.
  if (!assembly.unlink_driver()) {
    say("the driver's thread is still inside the interrupt routine; ending without unloading "
        "the driver");
    std::_Exit(exit_code);
  }
  return exit_code;
}

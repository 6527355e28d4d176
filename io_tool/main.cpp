// ql60258-io: the card from scripts, one command a run.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/program_name.h"
#include "io_tool/command_line.h"
#include "io_tool/help_text.h"
#include "io_tool/io_run.h"
#include "launch/driver_stack.h"
#include "launch/early_exit.h"
#include "launch/stop_on_signal.h"

int main(int argc, char* argv[]) {
  using namespace ql::io;
  const ParsedCommandLine command_line =
      parse_command_line(std::vector<std::string>(argv, argv + argc));
  if (!command_line) return ql::launch::print_early_exit(command_line.error());
  const Invocation& invocation = *command_line;

  // A reader that goes away (watch | head -1) ends the command through a failed write, so that
  // it still puts the card back; the signal would end the process on the spot.
  std::signal(SIGPIPE, SIG_IGN);
  FileSink results(stdout);
  FileSink notes(stderr);
  Output out(results, notes, invocation.json);

  ql::Result<ql::launch::DriverStack> stack =
      ql::launch::make_driver_stack(invocation.driver, ql::kIoToolProgramName);
  if (!stack) {
    out.note(stack.error());
    return kExitUsage;
  }
  // Signals ask the run to stop from here on, so that the card is put back and the simulated
  // cards' state written whole whenever one comes.
  const ql::launch::StopOnSignal stop;
  RealPace pace;
  int exit_code = run_io(invocation, stack->driver(), pace, stop.requested(), out);
  const ql::Result<bool> saved = ql::launch::save_sim_state(*stack);
  if (!saved) {
    out.note("the simulated cards' state was not kept: " + saved.error());
    if (exit_code == kExitDone) exit_code = kExitUsage;
  }
  return exit_code;
}

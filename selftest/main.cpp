// ql60258-selftest: tells a production tester whether a card with the loopback plug is good.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/program_name.h"
#include "launch/driver_stack.h"
#include "launch/early_exit.h"
#include "launch/stop_on_signal.h"
#include "selftest/command_line.h"
#include "selftest/console_report.h"
#include "selftest/junit_report.h"
#include "selftest/selftest_run.h"

namespace {

using namespace ql::selftest;

// Prints the error on stderr and returns kCouldNotStart. When a JUnit file is open, it also writes
// the one-suite error report into it and closes it. Passing nullptr skips the file, as when the
// file itself could not be opened.
int could_not_start(const std::string& error, std::FILE* junit) {
  std::fprintf(stderr, "%s\n", ql::diagnostic(ql::kSelftestProgramName, error).c_str());
  if (junit != nullptr) {
    std::fputs(junit_xml_for_start_failure(error).c_str(), junit);
    std::fclose(junit);
  }
  return kCouldNotStart;
}

}  // namespace

int main(int argc, char* argv[]) {
  const ParsedCommandLine command_line =
      parse_command_line(std::vector<std::string>(argv, argv + argc));
  // A command line that fails to parse, or that only asks for something printed, ends here before
  // any file or driver is touched.
  if (!command_line) return ql::launch::print_early_exit(command_line.error());
  const Options& options = *command_line;

  // Opened first, so that a file that cannot be written stops the run before it starts.
  std::FILE* junit = nullptr;
  if (options.junit_file) {
    junit = std::fopen(options.junit_file->c_str(), "w");
    if (junit == nullptr) {
      return could_not_start("cannot write " + *options.junit_file + ": " + std::strerror(errno),
                             nullptr);
    }
  }

  ql::Result<ql::launch::DriverStack> stack =
      ql::launch::make_driver_stack(options.driver, ql::kSelftestProgramName);
  // The open JUnit file goes along, so a driver stack that cannot be made still leaves a report
  // saying why.
  if (!stack) return could_not_start(stack.error(), junit);

  ql::launch::StopOnSignal stop;
  RealPace pace;
  // The second argument tells the console report whether stdout is a terminal.
  ConsoleReport console(stdout, ::isatty(STDOUT_FILENO) == 1);
  const RunRequest request{options.cards, RunSettings{options.quick}};
  // run_selftest closes the driver itself on every path once it has called QL60258_initial, so
  // main has nothing to close afterwards.
  const ql::Result<RunSummary> summary =
      run_selftest(stack->driver(), pace, stop.requested(), request, console);
  // Only a run that never started (driver not ready, no card) takes this path; a run with failed
  // checks goes on to the summary.
  if (!summary) return could_not_start(summary.error(), junit);

  console.summary(*summary);
  // The verdict stands, but whoever reads the trace must know it is cut short.
  if (stack->trace_sink) {
    // Only a trace sink that reports a failure adds a line; the exit code is not changed by it.
    if (const std::optional<ql::TraceFailure> failure = stack->trace_sink->failure()) {
      const std::string message = failure->message + "; the trace stops there";
      std::fprintf(stderr, "%s\n", ql::diagnostic(ql::kSelftestProgramName, message).c_str());
    }
  }
  // all_passed is false for an interrupted run or one with no cards, so both end as kSomeFailed.
  int exit_code = summary->all_passed() ? kAllPassed : kSomeFailed;
  if (junit != nullptr) {
    const std::string xml = junit_xml(*summary);
    const bool written = std::fputs(xml.c_str(), junit) >= 0;
    // fclose is the left operand of ||, so the file is closed even when fputs already failed.
    if (std::fclose(junit) != 0 || !written) {
      const std::string message = "could not write the JUnit file " + *options.junit_file;
      std::fprintf(stderr, "%s\n", ql::diagnostic(ql::kSelftestProgramName, message).c_str());
      // A JUnit file that could not be fully written turns even a passing run into kSomeFailed.
      exit_code = kSomeFailed;
    }
  }
  return exit_code;
}

// The io tool's command line, read as bytes:
//
//   ql60258-io [OPTIONS] COMMAND [ARGUMENTS]
//
// OPTIONS (--card N, --json, the driver options of launch/ with --sim-state and --sim-reset) may
// stand anywhere; the first other word is the command (two words for irq and timer), and what
// follows it is the command's. --help before the command is the tool's help, after it the
// command's; `help [COMMAND]` says the same.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "io_tool/requests.h"
#include "launch/early_exit.h"

namespace ql::io {

// What to run, or a text to print and an exit status (help and version: stdout and 0; a usage
// error: stderr and kExitUsage).
using ParsedCommandLine = Result<Invocation, launch::EarlyExit>;

// `arguments` includes the program name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace ql::io

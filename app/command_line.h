// The program's command line.
//
//   ql60258-panel                       the vendor library libQL60258.so, found by the system
//   ql60258-panel --driver PATH         the driver library at PATH
//   ql60258-panel --simulate[=LIST]     simulated cards at the numbers in LIST (default 0,1)
//   --sim-fail=ROUTINE:STATUS           (repeatable, with --simulate) ROUTINE always returns STATUS
//   --sim-defect=KIND:CARD[:WHERE]      (repeatable, with --simulate) a defect of a simulated card
//   --trace FILE                        writes every driver call to FILE
//   --log FILE                          appends a session log (CSV) to FILE
//   --help, --version
#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "driver/card_driver.h"
#include "launch/driver_options.h"
#include "launch/early_exit.h"

namespace ql::app {

using SimulatedFault = launch::SimulatedFault;
using EarlyExit = launch::EarlyExit;

// The driver options, and the panel's own.
struct Options : launch::DriverOptions {
  std::optional<std::string> log_file;  // --log: the bytes of the argument as given
};

// What the command line asks for: options to run with, or a text to print and an exit status.
using ParsedCommandLine = Result<Options, EarlyExit>;

// `arguments` includes the program name, as QCoreApplication::arguments() gives it, or as
// arguments_keeping_bytes() makes it.
ParsedCommandLine parse_command_line(const QStringList& arguments);

// The arguments as Qt decodes them (UTF-8), except that a byte that is not part of UTF-8 is kept as
// an unpaired surrogate, U+DC80 to U+DCFF, instead of becoming U+FFFD; bytes_of() gives the
// original bytes back. So a file name in another encoding reaches the file system unchanged.
QStringList arguments_keeping_bytes(int argc, const char* const* argv);
std::string bytes_of(const QString& argument);

}  // namespace ql::app

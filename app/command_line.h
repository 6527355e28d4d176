// The program's command line.
//
//   ql60258-panel                       the vendor library libQL60258.so, found by the system
//   ql60258-panel --driver PATH         the driver library at PATH
//   ql60258-panel --simulate[=LIST]     simulated cards at the numbers in LIST (default 0,1)
//   --sim-fail=ROUTINE:STATUS           (repeatable, with --simulate) ROUTINE always returns STATUS
//   --sim-defect=KIND:CARD[:WHERE]      (repeatable, with --simulate) a defect of a simulated card
//   --trace FILE                        writes every driver call to FILE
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
using Options = launch::DriverOptions;
using EarlyExit = launch::EarlyExit;

// What the command line asks for: options to run with, or a text to print and an exit status.
using ParsedCommandLine = Result<Options, EarlyExit>;

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
ParsedCommandLine parse_command_line(const QStringList& arguments);

}  // namespace ql::app

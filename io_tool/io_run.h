// One run of the io tool on a driver: initialise it, pick the card, run the command, close it.
#pragma once

#include <atomic>

#include "driver/card_driver.h"
#include "io_tool/output.h"
#include "io_tool/pace.h"
#include "io_tool/requests.h"

namespace ql::io {

// Runs the invocation's command and returns the exit status (help_text.h); the reason for a
// status other than kExitDone goes to the output's notes. The interrupt routine reads through
// `driver` while the run lasts.
int run_io(const Invocation& invocation, CardDriver& driver, Pace& pace,
           const std::atomic<bool>& stop, Output& out);

}  // namespace ql::io

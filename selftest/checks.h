// The checks of one card, each a function of the check context. A check fills in its result's
// outcome, summary and details; a driver routine that fails throws DriverFailure and a stop
// request throws Interrupted, both caught by the runner (card_run.h).
#pragma once

#include "selftest/check_context.h"
#include "selftest/check_result.h"

namespace ql::selftest {

// Ports `pair` and `pair` + 3, both directions; marks the lines that pass in the context.
void check_port_pair(CheckContext& context, int pair, CheckResult& result);

// For every port and debounce code, a change is not seen before the filter time and is seen
// after it, within kDebounceEarly/kDebounceLate.
void check_debounce(CheckContext& context, CheckResult& result);

// Each input of port 0: one interrupt with its status bit per counted edge, both polarities;
// none with its mask bit clear.
void check_dio_interrupts(CheckContext& context, CheckResult& result);

// The counter runs down at 1 MHz (full run: within kCounterTolerance over kCounterInterval).
void check_counter(CheckContext& context, CheckResult& result);
// TC interrupts arrive (full run: at the rate the time constant gives).
void check_tc_interrupts(CheckContext& context, CheckResult& result);
// Stopping the timer stops the count and the TC interrupts.
void check_timer_stop(CheckContext& context, CheckResult& result);

}  // namespace ql::selftest

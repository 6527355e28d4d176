/*
 * Registers a failure callback on the tracing driver: each reported failure is said on stderr and
 * shown in the error display, where it stays until the next error report.
 */
#include "app/trace_setup.h"

#include <string>

#include "app/error_display.h"
#include "app/user_message.h"

namespace ql::app {

void report_trace_failures(TracingDriver& tracing, FrmMain& main) {
  tracing.on_failure([&main](const TraceFailure& failure) {
    say(failure.message + "; the panel runs on without a trace");
    show_until_next_report(main, "Trace stopped: " + failure.reason);
  });
}

}  // namespace ql::app

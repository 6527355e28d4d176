// The call trace in the program (--trace): a trace file that can no longer be written is said
// once, on stderr and in the main window's error display, and the panel runs on untraced.
#pragma once

#include "driver/call_trace.h"
#include "windows/main/frm_main.h"

namespace ql::app {

// From now on, the first failure of the trace's sink is told as "ql60258-panel: cannot write the
// trace file "…": <reason>; the panel runs on without a trace" on stderr and as "Trace stopped:
// <reason>" in the error display (until the next error report). `main` must outlive `tracing`'s
// use by the panel.
void report_trace_failures(TracingDriver& tracing, FrmMain& main);

}  // namespace ql::app

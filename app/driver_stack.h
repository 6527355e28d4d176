// The driver the panel runs on, as the command line chooses it: the vendor library or the
// simulated cards, optionally behind the call trace.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "base/result.h"
#include "driver/call_trace.h"
#include "driver/card_driver.h"
#include "driver/trace_sink.h"

namespace ql::app {

struct DriverStack {
  std::unique_ptr<CardDriver> base;
  std::unique_ptr<TraceSink> trace_sink;
  std::unique_ptr<TracingDriver> tracing;
  // The full path of the driver library loaded; empty on simulated cards.
  std::string library_path;

  // The driver every window call goes through.
  CardDriver& driver() const { return tracing ? *tracing : *base; }
};

// The driver stack, or why the driver could not be had: what is missing and what to do.
Result<DriverStack> make_driver_stack(const Options& options);

}  // namespace ql::app

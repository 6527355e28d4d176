// The driver a program runs on, as its command line chooses it: the vendor library or the
// simulated cards (with their planted failures and defects), optionally behind the call trace.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "driver/call_trace.h"
#include "driver/card_driver.h"
#include "driver/trace_sink.h"
#include "launch/driver_options.h"

namespace ql::launch {

struct DriverStack {
  std::unique_ptr<CardDriver> base;
  std::unique_ptr<TraceSink> trace_sink;
  std::unique_ptr<TracingDriver> tracing;
  // The full path of the driver library loaded; empty on simulated cards.
  std::string library_path;

  // The driver every call goes through.
  CardDriver& driver() const { return tracing ? *tracing : *base; }
};

// The driver stack, or why the driver could not be had: what is missing and what to do.
// `program` is the program's name, for the hint how to start it on simulated cards instead.
Result<DriverStack> make_driver_stack(const DriverOptions& options, std::string_view program);

}  // namespace ql::launch

// The driver a program runs on, as its command line chooses it: the vendor library or the
// simulated cards (with their planted failures and defects, and their registers kept between runs
// when the program asks for it), optionally behind the call trace.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "driver/call_trace.h"
#include "driver/card_driver.h"
#include "driver/trace_sink.h"
#include "launch/driver_options.h"
#include "launch/sim_state_file.h"
#include "simulator/simulated_cards.h"

namespace ql::launch {

struct DriverStack {
  std::unique_ptr<CardDriver> base;
  std::unique_ptr<TraceSink> trace_sink;
  std::unique_ptr<TracingDriver> tracing;
  // The full path of the driver library loaded; empty on simulated cards.
  std::string library_path;
  // Simulated cards that keep their registers: the cards (owned by `base`) and their state file,
  // locked until the stack goes away.
  sim::SimulatedCards* kept_cards = nullptr;
  std::unique_ptr<SimStateFile> sim_state;

  // The driver every call goes through.
  CardDriver& driver() const { return tracing ? *tracing : *base; }
};

// The driver stack, or why the driver could not be had: what is missing and what to do.
// `program` is the program's name, for the hint how to start it on simulated cards instead.
// Simulated cards that keep their registers start as the state file left them, with the time
// since then gone by (simulator/persistent_state.h); the file stays locked for the stack's life.
Result<DriverStack> make_driver_stack(const DriverOptions& options, std::string_view program);

// Writes the simulated cards' registers back to their state file, once the program is done with
// the driver: true when written, false when the stack keeps none, or why it could not be written.
Result<bool> save_sim_state(const DriverStack& stack);

}  // namespace ql::launch

/*
 * Builds the driver a program runs on. It is either simulated cards seeded with the option's
 * planted faults and defects, or the vendor library loaded from the given path. A tracing driver
 * wraps that base when a trace file is given.
 */
#include "launch/driver_stack.h"

#include "driver/vendor_library.h"
#include "simulator/simulated_cards.h"

namespace ql::launch {

namespace {

std::unique_ptr<CardDriver> simulated_cards(const DriverOptions& options) {
  auto cards = std::make_unique<sim::SimulatedCards>(options.simulated_cards);
  for (const SimulatedFault& fault : options.faults) {
    // Each planted fault fails every call of its routine, not only the first.
    cards->backdoor().fail(fault.routine, fault.status, sim::FaultRepeat::Always);
  }
  for (const SimulatedDefect& defect : options.defects) {
    cards->backdoor().add_defect(defect.card, defect.defect);
  }
  return cards;
}

}  // namespace

Result<DriverStack> make_driver_stack(const DriverOptions& options, std::string_view program) {
  DriverStack stack;
  if (options.simulate) {
    stack.base = simulated_cards(options);
  } else {
    LoadResult loaded = load_vendor_library(options.driver_path);
    if (!loaded) {
      // The load error is kept and followed by the command line that starts the program on
      // simulated cards.
      return Failure{loaded.error().message +
                     "\n\nTo start on simulated cards instead, run:\n    " + std::string(program) +
                     " --simulate"};
    }
    // The path is read here because the move on the next line empties `loaded`.
    stack.library_path = loaded.value()->path();
    stack.base = std::move(loaded).value();
  }

  if (options.trace_file) {
    auto opened = FileTraceSink::open(*options.trace_file);
    if (!opened) return Failure{opened.error()};
    stack.trace_sink = std::move(opened).value();
    // Once this is set, driver() returns the tracer, so every call reaches the trace sink.
    stack.tracing = std::make_unique<TracingDriver>(*stack.base, *stack.trace_sink);
  }
  return stack;
}

}  // namespace ql::launch

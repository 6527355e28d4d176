/*
 * Builds the DriverStack from Options: either simulated cards with their planted faults, or the
 * vendor library, and on top of it a TracingDriver when a trace file is given. The stack owns
 * every layer. tracing refers to base and trace_sink, which live on the heap, so moving the stack
 * leaves those references valid.
 */
#include "app/driver_stack.h"

#include "base/program_name.h"
#include "driver/vendor_library.h"
#include "simulator/simulated_cards.h"

namespace ql::app {

namespace {

std::unique_ptr<CardDriver> simulated_cards(const Options& options) {
  auto cards = std::make_unique<sim::SimulatedCards>(options.simulated_cards);
  for (const SimulatedFault& fault : options.faults) {
    // With Always, every call to the routine returns the status, as --sim-fail asks.
    cards->backdoor().fail(fault.routine, fault.status, sim::FaultRepeat::Always);
  }
  return cards;
}

}  // namespace

Result<DriverStack> make_driver_stack(const Options& options) {
  DriverStack stack;
  if (options.simulate) {
    stack.base = simulated_cards(options);
  } else {
    LoadResult loaded = load_vendor_library(options.driver_path);
    if (!loaded) {
      // The loader's message gets a hint to start with --simulate instead.
      return Failure{loaded.error().message +
                     "\n\nTo start the panel on simulated cards instead, run:\n    " +
                     std::string(kProgramName) + " --simulate"};
    }
    // The path is read before the next line moves from loaded.
    stack.library_path = loaded.value()->path();
    stack.base = std::move(loaded).value();
  }

  if (options.trace_file) {
    auto opened = FileTraceSink::open(*options.trace_file);
    if (!opened) return Failure{opened.error()};
    stack.trace_sink = std::move(opened).value();
    stack.tracing = std::make_unique<TracingDriver>(*stack.base, *stack.trace_sink);
  }
  return stack;
}

}  // namespace ql::app

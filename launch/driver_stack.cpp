#include "launch/driver_stack.h"

#include "driver/vendor_library.h"
#include "launch/simulated_library.h"
#include "simulator/simulated_cards.h"

namespace ql::launch {

namespace {

std::unique_ptr<CardDriver> simulated_cards(const DriverOptions& options) {
  auto cards = std::make_unique<sim::SimulatedCards>(options.simulated_cards);
  for (const SimulatedFault& fault : options.faults) {
    cards->backdoor().fail(fault.routine, fault.status, sim::FaultRepeat::Always);
  }
  for (const SimulatedDefect& defect : options.defects) {
    cards->backdoor().add_defect(defect.card, defect.defect);
  }
  return cards;
}

// `text` as one word for a POSIX shell: as it is when it holds only characters no shell treats
// specially, else in single quotes.
std::string shell_word(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How to go on without the vendor's library: the simulated cards, and the simulated cards' own
// driver library when it lies beside the program (that one is loaded like the vendor's).
std::string without_driver_hint(std::string_view program) {
  std::string hint =
      "\n\nTo start on simulated cards instead, run:\n    " + std::string(program) + " --simulate";
  if (const auto library = simulated_library_of_this_program()) {
    hint += "\nor, to load the simulated cards' driver library like the vendor's:\n    " +
            std::string(program) + " --driver " + shell_word(library->string());
  }
  return hint;
}

}  // namespace

Result<DriverStack> make_driver_stack(const DriverOptions& options, std::string_view program) {
  DriverStack stack;
  if (options.simulate) {
    stack.base = simulated_cards(options);
  } else {
    LoadResult loaded = load_vendor_library(options.driver_path);
    if (!loaded) {
      return Failure{loaded.error().message + without_driver_hint(program)};
    }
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

}  // namespace ql::launch

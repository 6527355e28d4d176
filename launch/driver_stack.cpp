#include "launch/driver_stack.h"

#include "driver/vendor_library.h"
#include "launch/simulated_library.h"
#include "simulator/persistent_state.h"

namespace ql::launch {

namespace {

Result<std::unique_ptr<SimStateFile>> open_sim_state(const SimStateOptions& options,
                                                     std::string_view program) {
  std::filesystem::path path;
  if (options.file) {
    path = *options.file;
  } else {
    auto fallback = default_sim_state_path();
    if (!fallback) return Failure{fallback.error()};
    path = *fallback;
  }
  return SimStateFile::open(path, options.reset, program);
}

Result<std::unique_ptr<sim::SimulatedCards>> simulated_cards(const DriverOptions& options,
                                                             DriverStack& stack,
                                                             std::string_view program) {
  auto cards = std::make_unique<sim::SimulatedCards>(options.simulated_cards);
  if (options.sim_state) {
    auto state = open_sim_state(*options.sim_state, program);
    if (!state) return Failure{state.error()};
    stack.sim_state = std::move(state).value();
    sim::restore_cards(*cards, stack.sim_state->saved(), wall_clock_us());
    stack.kept_cards = cards.get();
  }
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
    auto cards = simulated_cards(options, stack, program);
    if (!cards) return Failure{cards.error()};
    stack.base = std::move(cards).value();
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

Result<bool> save_sim_state(const DriverStack& stack) {
  if (stack.kept_cards == nullptr || !stack.sim_state) return false;
  return stack.sim_state->write(
      sim::save_cards(*stack.kept_cards, wall_clock_us(), stack.sim_state->saved()));
}

}  // namespace ql::launch

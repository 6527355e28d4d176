/*
 * Reads the driver options from a program's argument list one argument at a time, and checks how
 * they combine at the end. take() tries each option in turn; option_value() handles both the
 * "--name VALUE" and "--name=VALUE" forms and moves the index over a value it consumes. Arguments
 * that match no option go back to the program as kNotOurs. Values collect in options_ and, when
 * simulated state is kept, in sim_state_options_; finish() checks their combination and returns a
 * copy.
 */
#include "launch/driver_arguments.h"

#include "launch/defect_text.h"
#include "launch/option_values.h"

namespace ql::launch {

std::optional<std::string> option_value(std::string_view name,
                                        const std::vector<std::string>& arguments,
                                        std::size_t& index, bool& missing) {
  const std::string_view argument = arguments[index];
  missing = false;
  // Separate form: the value is the next argument and `index` is moved onto it, so the caller's
  // next step skips it. At the end of the list the value is missing.
  if (argument == name) {
    if (index + 1 >= arguments.size()) {
      missing = true;
      return std::nullopt;
    }
    return arguments[++index];
  }
  // Joined form: the character right after the name must be '=', so "--drivers" is not taken for
  // --driver, while "--driver=" gives an empty value for the caller to refuse.
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    return std::string(argument.substr(name.size() + 1));
  }
  return std::nullopt;
}

Result<DriverArguments::Take> DriverArguments::take(const std::vector<std::string>& arguments,
                                                    std::size_t& index) {
  if (index >= arguments.size()) return Take::kNotOurs;
  bool missing = false;

  // A bare --simulate takes no separate value, so a following argument is left for the next call.
  // The default list is a constant, so its parse is taken with value() unchecked.
  if (arguments[index] == "--simulate") {
    options_.simulate = true;
    options_.simulated_cards = parse_simulated_cards(kDefaultSimulatedCards).value();
    return Take::kTaken;
  }
  if (std::string_view(arguments[index]).starts_with("--simulate=")) {
    // 11 is the length of "--simulate=", so only the list is parsed. A later --simulate replaces
    // the cards of an earlier one.
    auto cards = parse_simulated_cards(std::string_view(arguments[index]).substr(11));
    if (!cards) return Failure{cards.error()};
    options_.simulate = true;
    options_.simulated_cards = std::move(cards).value();
    return Take::kTaken;
  }
  if (auto path = option_value("--driver", arguments, index, missing)) {
    if (path->empty()) return Failure{"--driver needs a path"};
    options_.driver_path = std::move(*path);
    return Take::kTaken;
  }
  // `missing` must be checked right after each option_value call, because the next call resets it
  // to false.
  if (missing) return Failure{"--driver needs a path"};
  if (auto file = option_value("--trace", arguments, index, missing)) {
    if (file->empty()) return Failure{"--trace needs a file name"};
    options_.trace_file = std::move(*file);
    return Take::kTaken;
  }
  if (missing) return Failure{"--trace needs a file name"};
  // --sim-fail and --sim-defect may repeat and each value is appended, whereas --driver and
  // --trace keep the last value given.
  if (auto text = option_value("--sim-fail", arguments, index, missing)) {
    auto fault = parse_simulated_fault(*text);
    if (!fault) return Failure{fault.error()};
    options_.faults.push_back(std::move(fault).value());
    return Take::kTaken;
  }
  if (missing) return Failure{"--sim-fail needs ROUTINE:STATUS"};
  if (auto text = option_value("--sim-defect", arguments, index, missing)) {
    auto defect = parse_simulated_defect(*text);
    if (!defect) return Failure{defect.error()};
    options_.defects.push_back(*defect);
    return Take::kTaken;
  }
  if (missing) return Failure{"--sim-defect needs KIND:CARD[:WHERE]"};
  // Without kKept, --sim-state and --sim-reset are not recognised here and go back to the program
  // as not ours.
  if (sim_state_ == SimState::kKept) return take_sim_state(arguments, index);
  return Take::kNotOurs;
}

Result<DriverArguments::Take> DriverArguments::take_sim_state(
    const std::vector<std::string>& arguments, std::size_t& index) {
  if (arguments[index] == "--sim-reset") {
    sim_state_options_.reset = true;
    sim_state_given_ = true;
    return Take::kTaken;
  }
  bool missing = false;
  if (auto file = option_value("--sim-state", arguments, index, missing)) {
    if (file->empty()) return Failure{"--sim-state needs a file name"};
    sim_state_options_.file = std::move(*file);
    sim_state_given_ = true;
    return Take::kTaken;
  }
  if (missing) return Failure{"--sim-state needs a file name"};
  return Take::kNotOurs;
}

Result<DriverOptions> DriverArguments::finish() const {
  // Conflicts are checked only here, after every argument has been seen, so the order of options
  // on the command line does not matter.
  if (options_.simulate && options_.driver_path) {
    return Failure{"--driver and --simulate cannot be used together"};
  }
  if (sim_state_given_ && !options_.simulate) {
    // When both options were given, the message names --sim-state.
    return Failure{std::string(sim_state_options_.file ? "--sim-state" : "--sim-reset") +
                   " works on simulated cards only: add --simulate"};
  }
  DriverOptions options = options_;
  // With kKept and --simulate, sim_state is set even when neither option was given, so the default
  // file and no reset apply; otherwise sim_state stays empty and nothing is kept. Working on a
  // copy keeps finish const, so it can be called again.
  if (sim_state_ == SimState::kKept && options.simulate) options.sim_state = sim_state_options_;
  return checked_simulation_options(std::move(options));
}

std::string driver_options_help() {
  // The card range and the default list come from the same constants the parsing uses, and the
  // defect syntax help is appended last.
  return "Driver (default: the vendor library libQL60258.so, found by the system):\n"
         "  --driver PATH               the driver library at PATH\n"
         "  --simulate[=LIST]           simulated cards at the card numbers in LIST\n"
         "                              (comma-separated, 0 to " +
         std::to_string(kHighestCardNo) + "; default " + kDefaultSimulatedCards +
         "), with a\n"
         "                              loopback plug joining ports 0-3, 1-4 and 2-5\n"
         "  --sim-fail=ROUTINE:STATUS   with --simulate: ROUTINE always returns STATUS\n"
         "                              (repeatable), e.g. --sim-fail=QL60258_config_set:5\n"
         "  --sim-defect=KIND:CARD[:WHERE]\n"
         "                              with --simulate: a defect of a card (repeatable)\n"
         "  --trace FILE                writes every driver call to FILE\n"
         "\n" +
         kDefectSyntaxHelp;
}

std::string sim_state_options_help() {
  return "Simulated cards keep their registers between runs, as cards on the bench do:\n"
         "  --sim-state FILE            the file they are kept in (default\n"
         "                              $XDG_RUNTIME_DIR/ql60258-sim-state, or without\n"
         "                              XDG_RUNTIME_DIR a folder of your own in the\n"
         "                              temporary directory); two runs at once take turns\n"
         "  --sim-reset                 starts them afresh, as at power-up\n";
}

}  // namespace ql::launch

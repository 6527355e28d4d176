// The driver options every program of the panel takes, read from the command line as it came
// (bytes: a file name need not be valid UTF-8):
//
//   --driver PATH, --driver=PATH            the driver library at PATH
//   --simulate, --simulate=LIST             simulated cards at the numbers in LIST (default 0,1)
//   --sim-fail=ROUTINE:STATUS               with --simulate: ROUTINE always returns STATUS
//   --sim-defect=KIND:CARD[:WHERE]          with --simulate: a defect of a card (defect_text.h)
//   --trace FILE, --trace=FILE              every driver call written to FILE
//
// --sim-fail and --sim-defect also take their value as the next argument; --simulate takes its
// list only after '='. A program reads its own options beside these: it offers each argument
// to take() first.
//
// A program whose simulated cards keep their registers between runs (SimState::kKept) also takes
//
//   --sim-state FILE, --sim-state=FILE      the file they are kept in (sim_state_file.h)
//   --sim-reset                             start them afresh, as at power-up
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "launch/driver_options.h"

namespace ql::launch {

class DriverArguments {
 public:
  enum class Take {
    kNotOurs,  // not a driver option: the program reads it
    kTaken,    // a driver option, read with its value
  };
  // Whether the program's simulated cards keep their registers between runs.
  enum class SimState { kNotKept, kKept };

  explicit DriverArguments(SimState sim_state = SimState::kNotKept) : sim_state_(sim_state) {}

  // Looks at arguments[index]; a driver option is read with its value and `index` moves to its
  // last argument. A driver option with a bad or missing value is a failure that says why.
  Result<Take> take(const std::vector<std::string>& arguments, std::size_t& index);

  // Once every argument has been offered: the options, or why they do not go together.
  Result<DriverOptions> finish() const;

 private:
  Result<Take> take_sim_state(const std::vector<std::string>& arguments, std::size_t& index);

  SimState sim_state_;
  DriverOptions options_;
  SimStateOptions sim_state_options_;
  bool sim_state_given_ = false;
};

// Reads an option that takes a value, "--name VALUE" or "--name=VALUE", at arguments[index]:
// the value, with `index` moved to its last argument; nothing when the argument is another one,
// or when the value is missing (then `missing` is set).
std::optional<std::string> option_value(std::string_view name,
                                        const std::vector<std::string>& arguments,
                                        std::size_t& index, bool& missing);

// The help lines of the driver options, with the defect syntax.
std::string driver_options_help();

// The help lines of --sim-state and --sim-reset.
std::string sim_state_options_help();

}  // namespace ql::launch

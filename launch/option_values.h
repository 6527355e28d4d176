// The values of the driver options, each read on its own. On failure `error` says what is wrong,
// starting with the option's name, e.g. "--simulate: 'x' is not a card number from 0 to 47".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/driver_options.h"

namespace ql::launch {

// "2,5" -> {2, 5}: card numbers 0 to 47, ascending, repeats dropped, blanks around each number
// allowed. An empty (or blank) list means no card at all.
std::optional<std::vector<CardNo>> parse_simulated_cards(std::string_view list, std::string& error);

// "QL60258_config_set:5" -> {QL60258_config_set, 5}: a routine of the driver interface and a
// 32-bit status.
std::optional<SimulatedFault> parse_simulated_fault(std::string_view text, std::string& error);

// The checks that need all options at once: --sim-fail and --sim-defect need --simulate, and a
// defect must name one of the simulated cards. Empty when all is well, else the error.
std::string check_simulation_options(const DriverOptions& options);

}  // namespace ql::launch

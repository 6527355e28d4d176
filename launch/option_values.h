// The values of the driver options, each read on its own. A failure says what is wrong, starting
// with the option's name, e.g. "--simulate: 'x' is not a card number from 0 to 47".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "launch/driver_options.h"

namespace ql::launch {

// A whole number in decimal digits, with a '-' for a negative one (no '+', no blanks, no other
// base); nothing when the text is not one or does not fit a long long.
std::optional<long long> whole_number(std::string_view text);

// A card number, 0 to kHighestCardNo, as whole_number() reads it; nothing for any other text.
std::optional<CardNo> card_number(std::string_view text);

// "2,5" -> {2, 5}: card numbers 0 to kHighestCardNo, ascending, repeats dropped, blanks around
// each number allowed. An empty (or blank) list means no card at all.
Result<std::vector<CardNo>> parse_simulated_cards(std::string_view list);

// "QL60258_config_set:5" -> {QL60258_config_set, 5}: a routine of the driver interface and a
// 32-bit status.
Result<SimulatedFault> parse_simulated_fault(std::string_view text);

// The checks that need all options at once: --sim-fail and --sim-defect need --simulate, and a
// defect must name one of the simulated cards. The options when they hold together, else why not.
Result<DriverOptions> checked_simulation_options(DriverOptions options);

}  // namespace ql::launch

// The card numbers the shared-library build of the simulator hosts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "driver/card_driver.h"

namespace ql::sim {

// Parses a list like "2,5" or " 0 , 1 ": decimal card numbers 0..47 separated by commas, blanks
// allowed around each number. Nothing when the text is empty, holds anything else, or names a
// number outside 0..47. Repeated numbers are kept once.
std::optional<std::vector<CardNo>> parse_card_list(std::string_view text);

// The name of the environment variable read by the shared library: QL60258_SIM_CARDS.
inline constexpr const char* kCardListVariable = "QL60258_SIM_CARDS";

// The card numbers from QL60258_SIM_CARDS when it is set and parses, else cards 0 and 1.
std::vector<CardNo> card_numbers_from_environment();

}  // namespace ql::sim

// The card numbers the shared-library build of the simulator hosts.
#pragma once

#include <optional>
#include <string>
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

// The cards to host for a value of QL60258_SIM_CARDS (null when it is not set): its cards when it
// parses, else cards 0 and 1, with a line that says why the value was not taken ("" when it was,
// or when there is none).
struct HostedCards {
  std::vector<CardNo> cards;
  std::string complaint;
};
HostedCards hosted_cards(const char* list);

// hosted_cards() of QL60258_SIM_CARDS; a complaint is written to stderr, so that a mistyped list
// is not silently replaced by cards 0 and 1.
std::vector<CardNo> card_numbers_from_environment();

}  // namespace ql::sim

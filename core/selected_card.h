// The current card as the main window's card selector text gives it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "driver/card_driver.h"

namespace ql {

// A card number no driver has: the card argument used when the selector's number does not fit
// a 16-bit card number, so the call fails and is reported like any call to an absent card.
inline constexpr CardNo kNoCard = -1;

struct SelectedCard {
  CardNo card;                      // leading number, 16-bit rounding rule (kNoCard on failure)
  std::optional<std::size_t> slot;  // leading number, 32-bit rounding rule, when 0..15
};

SelectedCard selected_card(std::string_view selector_text);

}  // namespace ql

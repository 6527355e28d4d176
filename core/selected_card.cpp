/*
 * Turns the selector text into the current card: its leading number, narrowed by the 16-bit rule,
 * gives the card, and the 32-bit rule gives its table slot.
 */
#include "core/selected_card.h"

#include "core/conversions.h"
#include "core/global_state.h"

namespace ql {

SelectedCard selected_card(std::string_view selector_text) {
  const double number = parse_number(selector_text);
  const std::optional<std::int16_t> card = to_int16(number);
  const std::optional<std::int32_t> index = to_int32(number);
  return SelectedCard{
      .card = card.value_or(kNoCard),
      .slot = index ? card_slot(*index) : std::nullopt,
  };
}

}  // namespace ql

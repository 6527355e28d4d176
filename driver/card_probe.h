// The probe every program makes to find the cards: card numbers 0 to kHighestCardNo, each asked
// with QL60258_info.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/card_driver.h"

namespace ql {

// The card numbers that answer, ascending.
inline std::vector<CardNo> probe_cards(CardDriver& driver) {
  std::vector<CardNo> cards;
  for (CardNo card = 0; card <= kHighestCardNo; ++card) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (driver.QL60258_info(card, &first, &second) == 0) cards.push_back(card);
  }
  return cards;
}

}  // namespace ql

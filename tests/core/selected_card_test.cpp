/*
 * Checks how selected_card turns a selector's text into a card number and an optional table slot,
 * and how card_slot maps any 64-bit number to a slot. Both tests are tables of cases, each run
 * under SCOPED_TRACE so a failure names its input.
 */
#include "core/selected_card.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "core/global_state.h"

namespace ql {
namespace {

// The cases expect the leading number to be rounded ("2.5" gives 2, "3.5" gives 4), text after it
// ignored, "&H0F" read as 15, and a value that fits no 16-bit card number to give kNoCard with no
// slot.
TEST(SelectedCard, CardAndSlotFromTheSelectorsLeadingNumber) {
  const struct {
    std::string_view text;
    CardNo card;
    std::optional<std::size_t> slot;
  } cases[] = {
      {" 3", 3, 3},  // the form the card list holds
      {"3", 3, 3},   // the form start-up writes
      {"", 0, 0},
      {"abc", 0, 0},
      {"15", 15, 15},
      {"16", 16, std::nullopt},  // a card the tables hold no slot for
      {"47", 47, std::nullopt},
      {"-1", -1, std::nullopt},
      {"99999", kNoCard, std::nullopt},  // no 16-bit card number
      {"32767.5", kNoCard, std::nullopt},
      {"1e999", kNoCard, std::nullopt},
      {"2.5", 2, 2},
      {"3.5", 4, 4},
      {"7 junk", 7, 7},
      {"&H0F", 15, 15},
      {"-0", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selector '" << c.text << "'");
    // Card and slot are checked separately: "16" keeps card 16 but has no slot.
    const SelectedCard selected = selected_card(c.text);
    EXPECT_EQ(selected.card, c.card);
    EXPECT_EQ(selected.slot, c.slot);
  }
}

// Only 0 to 15 map to a slot equal to the card; the int64 extremes are included to show that
// values far outside 16 bits also come out with no slot.
TEST(CardSlot, OnlyCardsZeroToFifteenHaveASlot) {
  const struct {
    std::int64_t card;
    std::optional<std::size_t> slot;
  } cases[] = {
      {0, 0},
      {7, 7},
      {15, 15},
      {-1, std::nullopt},
      {16, std::nullopt},
      {255, std::nullopt},
      {std::numeric_limits<std::int64_t>::max(), std::nullopt},
      {std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(card_slot(c.card), c.slot);
  }
}

}  // namespace
}  // namespace ql

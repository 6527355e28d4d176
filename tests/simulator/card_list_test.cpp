/*
 * Tests parse_card_list, which accepts only comma-separated card numbers from 0 to 47, and
 * hosted_cards, which turns the QL60258_SIM_CARDS text into the list of simulated cards. A refused
 * or absent list falls back to cards 0 and 1. Only a refused list also comes with a complaint that
 * quotes the text.
 */
#include "simulator/card_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::sim {
namespace {

TEST(CardList, AcceptsCommaSeparatedCardNumbers) {
  struct Case {
    const char* text;
    std::vector<CardNo> cards;
  };
  // The order given is kept, not sorted ("47,0" stays 47 then 0). Blanks and tabs around a number
  // are skipped. A repeated number is kept once, so "1,1,2" gives 1 and 2.
  const Case cases[] = {
      {"0", {0}},        {"2,5", {2, 5}},   {" 7 , 3 ", {7, 3}},
      {"47,0", {47, 0}}, {"1,1,2", {1, 2}}, {"\t4", {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_card_list(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.cards);
  }
}

TEST(CardList, RefusesAnythingElse) {
  // Refused: empty or blank text, an empty item before or after a comma, 48 just past the top
  // card, a sign, a hex prefix, another separator, two numbers split only by a blank, trailing
  // letters, and a number too large for any integer type.
  for (const char* text : {"", " ", ",", "1,", ",1", "48", "-1", "1;2", "x", "1 2", "3a",
                           "99999999999999999999", "+1", "0x2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_card_list(text).has_value());
  }
}

TEST(CardList, HostsTheListedCardsOrSaysWhyNot) {
  const HostedCards listed = hosted_cards("3, 5");
  EXPECT_EQ(listed.cards, (std::vector<CardNo>{3, 5}));
  EXPECT_EQ(listed.complaint, "");

  // Null means no list was set, so the defaults come back with no complaint.
  const HostedCards unset = hosted_cards(nullptr);
  EXPECT_EQ(unset.cards, (std::vector<CardNo>{0, 1}));
  EXPECT_EQ(unset.complaint, "");

  // The empty string is refused here even though it is set, unlike null.
  for (const char* list : {"1;2", "", "48"}) {
    SCOPED_TRACE(list);
    const HostedCards refused = hosted_cards(list);
    EXPECT_EQ(refused.cards, (std::vector<CardNo>{0, 1}));
    // The complaint quotes the text exactly as given between the quotes, e.g. '1;2', and names the
    // cards simulated instead.
    EXPECT_EQ(refused.complaint, std::string("simulated QL60258 driver: QL60258_SIM_CARDS='") +
                                     list +
                                     "' is not a list of card numbers from 0 to 47 such as 0,1; "
                                     "simulating cards 0 and 1");
  }
}

}  // namespace
}  // namespace ql::sim

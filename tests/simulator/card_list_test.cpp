#include "simulator/card_list.h"

#include <gtest/gtest.h>

namespace ql::sim {
namespace {

TEST(CardList, AcceptsCommaSeparatedCardNumbers) {
  struct Case {
    const char* text;
    std::vector<CardNo> cards;
  };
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
  for (const char* text : {"", " ", ",", "1,", ",1", "48", "-1", "1;2", "x", "1 2", "3a",
                           "99999999999999999999", "+1", "0x2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_card_list(text).has_value());
  }
}

}  // namespace
}  // namespace ql::sim

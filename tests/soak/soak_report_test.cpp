// The soak's verdict on a card's counts: equal at the end, and while the cards run more delivered
// than counted is expected (calls made while the counts were read) but more counted never is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "soak/soak_report.h"

namespace ql::soak {
namespace {

TEST(CountsLine, SaysWhetherTheCountsAgree) {
  struct Case {
    std::uint64_t delivered;
    bool running;
    std::string line;
  };
  const Case cases[] = {
      {1234, false, "card 3: delivered 1234, counted 1234 (DIO 34, TC 1200): equal"},
      {1234, true, "card 3: delivered 1234, counted 1234 (DIO 34, TC 1200): equal"},
      {1235, false, "card 3: delivered 1235, counted 1234 (DIO 34, TC 1200): DIFFERENT"},
      {1233, false, "card 3: delivered 1233, counted 1234 (DIO 34, TC 1200): DIFFERENT"},
      {1485, true,
       "card 3: delivered 1485, counted 1234 (DIO 34, TC 1200): 251 delivered while reading"},
      {1233, true,
       "card 3: delivered 1233, counted 1234 (DIO 34, TC 1200): MORE COUNTED THAN DELIVERED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CardCounts counts{
        .card = 3, .delivered = c.delivered, .dio_counted = 34, .tc_counted = 1200};
    EXPECT_EQ(counts_line(counts, c.running), c.line);
  }
}

TEST(CountsLine, AFullCounterCannotBeCompared) {
  const CardCounts counts{
      .card = 0, .delivered = 2147483650, .dio_counted = 3, .tc_counted = 2147483647};
  EXPECT_FALSE(counts.equal());
  for (const bool running : {false, true}) {
    EXPECT_EQ(counts_line(counts, running),
              "card 0: delivered 2147483650, counted 2147483650 (DIO 3, TC 2147483647): A COUNTER "
              "IS FULL, the counts cannot be compared");
  }
}

TEST(CountsLine, MebibytesHaveOneDecimal) {
  EXPECT_EQ(mebibytes(0), "0.0 MiB");
  EXPECT_EQ(mebibytes(89'443'532), "85.3 MiB");
}

}  // namespace
}  // namespace ql::soak

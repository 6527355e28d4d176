// Numbers and findings as the self-test's reports write them.
#include "selftest/report_text.h"

#include <gtest/gtest.h>

namespace ql::selftest {
namespace {

// Digits are uppercase and padded to the width asked for but never cut: 0xFFFFFFFF keeps eight
// digits when four are asked.
TEST(ReportText, HexHasItsPrefixAndAtLeastTheDigitsAskedFor) {
  EXPECT_EQ(hex(0x0A), "0x0A");
  EXPECT_EQ(hex(0xD800, 4), "0xD800");
  EXPECT_EQ(hex(0x1FF), "0x1FF");
  EXPECT_EQ(hex(0xFFFF'FFFF, 4), "0xFFFFFFFF");
}

// Values round to the decimals asked for: 4.96 gives 5.0. Microseconds are divided by 1000, so
// 12'500 gives 12.5 ms.
TEST(ReportText, NumbersAndTimesHaveTheDecimalsAskedFor) {
  EXPECT_EQ(fixed(1.0, 3), "1.000");
  EXPECT_EQ(fixed(4.96, 1), "5.0");
  EXPECT_EQ(milliseconds(Micros{12'500}, 1), "12.5 ms");
  EXPECT_EQ(milliseconds(Micros{50'000}, 0), "50 ms");
}

// With three findings, the first is shown and the other two are counted.
TEST(ReportText, ASummaryIsTheFirstFindingAndHowManyMore) {
  EXPECT_EQ(first_of({"OUT 41 stuck at 1"}), "OUT 41 stuck at 1");
  EXPECT_EQ(first_of({"OUT 41 stuck at 1", "IN 23 stuck at 0", "line 23-53 open"}),
            "OUT 41 stuck at 1 (and 2 more)");
}

}  // namespace
}  // namespace ql::selftest

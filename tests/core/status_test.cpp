/*
 * Checks to_status, which narrows a 32-bit driver result to a StatusCode, and error_text, which
 * formats a code as the program's error message. Table-driven, with SCOPED_TRACE naming the
 * failing value.
 */
#include "core/status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace ql {
namespace {

TEST(ToStatus, NarrowsResultsWithinSixteenBits) {
  for (const Status32 result : {0, 5, -5, 1, -1, 32767, -32768}) {
    SCOPED_TRACE(result);
    EXPECT_EQ(to_status(result), result);
  }
}

// Results beyond 16 bits clamp to 32767 or -32768, keeping their sign, so a nonzero failure never
// becomes 0.
TEST(ToStatus, OutOfRangeResultSaturatesAndStaysAFailure) {
  const struct {
    Status32 result;
    StatusCode expected;
  } cases[] = {
      {32768, 32767},
      {70000, 32767},
      {65536, 32767},  // its low 16 bits are 0: a wrap would read as success
      {std::numeric_limits<Status32>::max(), 32767},
      {-32769, -32768},
      {-65536, -32768},
      {std::numeric_limits<Status32>::min(), -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(to_status(c.result), c.expected);
  }
}

// A nonnegative code takes a blank where the sign would go: 3 gives "(Code# 3)", -3 gives
// "(Code#-3)".
TEST(ErrorText, ThreeBlanksThenCodeWithSignPosition) {
  const struct {
    StatusCode status;
    std::string_view expected;
  } cases[] = {
      {3, "QL60258 Error   (Code# 3)"},         {-3, "QL60258 Error   (Code#-3)"},
      {-1, "QL60258 Error   (Code#-1)"},        {0, "QL60258 Error   (Code# 0)"},
      {32767, "QL60258 Error   (Code# 32767)"}, {-32768, "QL60258 Error   (Code#-32768)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(error_text(c.status), c.expected);
  }
}

}  // namespace
}  // namespace ql

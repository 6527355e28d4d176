/*
 * Checks that CachedText calls the text maker only when the value differs from the one it last
 * made text for.
 */
#include "core/cached_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ql {
namespace {

TEST(CachedText, MakesTheTextAgainOnlyWhenTheValueChanges) {
  CachedText<std::int32_t> cached;
  int made = 0;
  const auto make = [&made](std::int32_t value) {
    ++made;
    return "T" + std::to_string(value);
  };

  // Before any call there is no cached value, so even 0 is made rather than taken as already
  // cached.
  EXPECT_EQ(cached.text_for(0, make), "T0") << "the first value is made, even a zero";
  EXPECT_EQ(cached.text_for(0, make), "T0");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(cached.text_for(-7, make), "T-7");
  // Only the last value is remembered: after -7, going back to 0 makes the text again, three
  // makings in all.
  EXPECT_EQ(cached.text_for(0, make), "T0") << "an earlier value is made again";
  EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace ql

// Result: a value or why there is none, and nothing in between.
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace ql {
namespace {

Result<int> half_of(int n) {
  // Wrapping the text in Failure sends it to the error side; returning n / 2 as a plain int fills
  // the value side. Example: 7 gives the error "odd: 7", 8 gives 4.
  if (n % 2 != 0) return Failure{"odd: " + std::to_string(n)};
  return n / 2;
}

TEST(Result, HoldsTheValueOfAnOperationThatWorked) {
  const Result<int> half = half_of(8);
  ASSERT_TRUE(half.ok());
  // The conversion to bool agrees with ok().
  EXPECT_TRUE(static_cast<bool>(half));
  EXPECT_EQ(*half, 4);
  EXPECT_EQ(half.value(), 4);
  // Reading the side that is not held throws std::bad_variant_access.
  EXPECT_THROW(static_cast<void>(half.error()), std::bad_variant_access);
}

TEST(Result, HoldsWhyAnOperationFailed) {
  const Result<int> half = half_of(7);
  ASSERT_FALSE(half.ok());
  EXPECT_FALSE(static_cast<bool>(half));
  EXPECT_EQ(half.error(), "odd: 7");
  EXPECT_THROW(static_cast<void>(half.value()), std::bad_variant_access);
}

TEST(Result, TakesAMoveOnlyValueOut) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(5);
  ASSERT_TRUE(made.ok());
  // value() called on an rvalue Result hands over the value, so a move-only type can be taken out.
  const std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

struct Why {
  int code;
  std::string text;
};

TEST(Result, CarriesAnErrorOfItsOwnType) {
  // The second template argument replaces the default error type with a struct of its own.
  const Result<std::string, Why> failed = Failure{Why{64, "usage"}};
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, 64);
  EXPECT_EQ(failed.error().text, "usage");

  const Result<std::string, Why> worked = std::string("run");
  ASSERT_TRUE(worked.ok());
  // operator-> reaches members of the held value, here the size of the string "run".
  EXPECT_EQ(worked->size(), 3u);
}

}  // namespace
}  // namespace ql

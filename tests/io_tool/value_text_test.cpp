// The io tool's values as written on a command line: points, numbers, durations, modes, debounce.
#include "io_tool/value_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/row_names.h"

namespace ql::io {
namespace {

// Each row pairs a text for parse_point with the point it must give, or nullopt when the text must
// be refused.
struct PointText {
  const char* text;
  std::optional<Point> point;
};

// A row's test name comes from its text alone, passed through test::spelled. The parameterised
// rows below have no other field that could tell them apart.
std::string row_label(const PointText& row) {
  return test::spelled(row.text);
}
// GoogleTest finds PrintTo by argument lookup when it prints a failing parameter, so a failing row
// shows up as its label.
void PrintTo(const PointText& row, std::ostream* out) {
  *out << row_label(row);
}

// Accepted forms take an optional IN or OUT in any case, with or without spaces ("IN  10" has
// two), and then two digits or digit, dot, digit. Refused rows show the limits: port 6 ("60"), bit
// 8 ("28", "2.8"), one or three digits, a trailing space, a comma and a sign.
const PointText kPointTexts[] = {
    {"IN 23", Point{2, 3}},     {"OUT 23", Point{2, 3}}, {"in 57", Point{5, 7}},
    {"Out00", Point{0, 0}},     {"23", Point{2, 3}},     {"2.3", Point{2, 3}},
    {"IN 5.7", Point{5, 7}},    {"IN  10", Point{1, 0}}, {"60", std::nullopt},
    {"28", std::nullopt},       {"2.8", std::nullopt},   {"3", std::nullopt},
    {"123", std::nullopt},      {"IN", std::nullopt},    {"IN 2", std::nullopt},
    {"INOUT 23", std::nullopt}, {"IX 23", std::nullopt}, {"", std::nullopt},
    {"2,3", std::nullopt},      {"-23", std::nullopt},   {"23 ", std::nullopt},
};

class PointName : public ::testing::TestWithParam<PointText> {};

// Comparing two optionals checks presence as well as value, so a refused row fails if anything
// parses.
TEST_P(PointName, ReadsAsPortAndBitOrNotAtAll) {
  EXPECT_EQ(parse_point(GetParam().text), GetParam().point);
}

INSTANTIATE_TEST_SUITE_P(ValueText, PointName, ::testing::ValuesIn(kPointTexts), test::RowLabel{});

// The index is port times 8 plus bit. Index 23 is 2*8+7, giving Point{2, 7}, and 47 is 5*8+7, the
// last point. Labels always show two digits, as in "OUT 07".
TEST(ValueText, PointsAreLabelledAsOnThePanel) {
  EXPECT_EQ(input_label(Point{2, 3}), "IN 23");
  EXPECT_EQ(output_label(Point{0, 7}), "OUT 07");
  EXPECT_EQ(point_at(23), (Point{2, 7}));
  EXPECT_EQ(point_at(47).index(), 47);
}

struct NumberText {
  const char* text;
  std::uint64_t max;
  std::optional<std::uint64_t> value;
};

std::string row_label(const NumberText& row) {
  return test::spelled(row.text) + "UpTo" + std::to_string(row.max);
}
void PrintTo(const NumberText& row, std::ostream* out) {
  *out << row_label(row);
}

// The bound is inclusive: 255 passes and 256 fails, in either base. Leading zeros stay decimal, so
// "007" is 7. The hex prefix may be 0x or 0X. A 23-digit number is refused rather than wrapped.
// Signs, spaces, an empty text, a bare "0x" and a fraction are all refused.
const NumberText kNumberTexts[] = {
    {"0", 255, 0},
    {"255", 255, 255},
    {"256", 255, std::nullopt},
    {"0xFF", 255, 255},
    {"0Xff", 255, 255},
    {"0x100", 255, std::nullopt},
    {"007", 255, 7},
    {"4294967295", 0xFFFFFFFF, 0xFFFFFFFF},
    {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
    {"4294967296", 0xFFFFFFFF, std::nullopt},
    {"99999999999999999999999", 0xFFFFFFFF, std::nullopt},
    {"-1", 255, std::nullopt},
    {"+1", 255, std::nullopt},
    {" 1", 255, std::nullopt},
    {"1 ", 255, std::nullopt},
    {"", 255, std::nullopt},
    {"0x", 255, std::nullopt},
    {"1F", 255, std::nullopt},
    {"0xG", 255, std::nullopt},
    {"1.0", 255, std::nullopt},
};

class NumberValue : public ::testing::TestWithParam<NumberText> {};

TEST_P(NumberValue, IsDecimalOrHexadecimalWithinItsRange) {
  EXPECT_EQ(parse_number(GetParam().text, GetParam().max), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(ValueText, NumberValue, ::testing::ValuesIn(kNumberTexts),
                         test::RowLabel{});

// Durations need digits on both sides of the point and at most six decimals. Zero is refused, and
// so is "0.0000001", which has seven decimals. "31536001" is one second past 365 days of 86400 s
// (31,536,000) and is refused.
TEST(ValueText, DurationsAreSecondsWithUpToSixDecimals) {
  EXPECT_EQ(parse_seconds("10"), std::chrono::seconds{10});
  EXPECT_EQ(parse_seconds("0.5"), std::chrono::milliseconds{500});
  EXPECT_EQ(parse_seconds("0.000001"), std::chrono::microseconds{1});
  EXPECT_EQ(parse_seconds("1.25"), std::chrono::microseconds{1'250'000});
  for (const char* bad :
       {"0", "0.0", "0.0000001", ".5", "5.", "-1", "0x10", "1e3", "", "1,5", "31536001"}) {
    EXPECT_EQ(parse_seconds(bad), std::nullopt) << bad;
  }
  // seconds_text always writes six decimals: 12,345,678 µs gives "12.345678" and 5 µs gives
  // "0.000005".
  EXPECT_EQ(seconds_text(std::chrono::microseconds{12'345'678}), "12.345678");
  EXPECT_EQ(seconds_text(std::chrono::microseconds{5}), "0.000005");
}

// Mode names ignore case: "OUT" is true. The loop indexes the four names, so kDebounceCodes must
// not exceed four. Debounce names also ignore case ("100Hz" is 1). A code without a name prints as
// "code N", negative ones included.
TEST(ValueText, ModesAndDebounceUseThePanelsSettings) {
  EXPECT_EQ(parse_output_mode("in"), false);
  EXPECT_EQ(parse_output_mode("OUT"), true);
  EXPECT_EQ(parse_output_mode("output"), std::nullopt);
  const char* names[] = {"none", "100hz", "200hz", "1khz"};
  for (int code = 0; code < kDebounceCodes; ++code) {
    EXPECT_EQ(parse_debounce(names[code]), code);
    EXPECT_EQ(debounce_name(code), names[code]);
  }
  EXPECT_EQ(parse_debounce("100Hz"), 1);
  EXPECT_EQ(parse_debounce("1"), std::nullopt);
  EXPECT_EQ(debounce_name(7), "code 7");
  EXPECT_EQ(debounce_name(-1), "code -1");
  // hex pads to the given number of digits and writes them in upper case.
  EXPECT_EQ(hex(0x0F, 2), "0x0F");
  EXPECT_EQ(hex(0xD8FF, 4), "0xD8FF");
}

}  // namespace
}  // namespace ql::io

/*
 * Pins down the rules for turning numbers into text and text into numbers. It covers decimal and
 * hexadecimal text, reading the number at the start of a text (with &H and &O prefixes and
 * whitespace dropped), rounding half to even into 16- and 32-bit integers with no value out of
 * range, reading a whole text as one number, the unsigned and signed 32-bit views, pattern
 * formatting whose decimal ties go away from zero, and trimming blanks. Each test loops over a
 * table of cases, labelling failures with SCOPED_TRACE.
 */
#include "core/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace ql {
namespace {

// Used both as inputs and as expected results; infinity compares equal to itself, so it can be an
// expected value.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Texts written from numbers ---------------------------------------------------------------

TEST(DecText, IntegerHasSignPosition) {
  // A value that is not negative gets a blank where a minus sign would go; the smallest int64,
  // which cannot be negated, is still written in full.
  const struct {
    std::int64_t value;
    std::string_view expected;
  } cases[] = {
      {5, " 5"},          {0, " 0"},
      {-1, "-1"},         {4294967295, " 4294967295"},
      {-32768, "-32768"}, {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dec_text(c.value), c.expected);
  }
}

// Minus zero shows no sign, 1e20 is written out in digits, and a value that is not whole is
// rounded half to even: 2.5 gives " 2", 3.5 gives " 4".
TEST(DecText, WholeDoubleHasSignPositionAndNoPointOrExponent) {
  const struct {
    double value;
    std::string_view expected;
  } cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {5.0, " 5"},
      {-1.0, "-1"},
      {4294967295.0, " 4294967295"},
      {-2147483648.0, "-2147483648"},
      {1e20, " 100000000000000000000"},
      {2.5, " 2"},  // a double that is not whole is rounded, a tie to even
      {3.5, " 4"},
      {-0.4, " 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(dec_text(c.value), c.expected);
  }
}

TEST(PlainDecText, HasNoBlank) {
  const struct {
    double value;
    std::string_view expected;
  } cases[] = {
      {5.0, "5"}, {-1.0, "-1"}, {65536.0, "65536"}, {4294967295.0, "4294967295"},
      {0.0, "0"}, {-0.0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(plain_dec_text(c.value), c.expected);
    // The double and the int64 overloads must give the same text for every whole value.
    EXPECT_EQ(plain_dec_text(static_cast<std::int64_t>(c.value)), c.expected);
  }
}

TEST(DecText, NonFiniteDoubleGivesAText) {
  EXPECT_EQ(plain_dec_text(kInf), "inf");
  EXPECT_EQ(plain_dec_text(-kInf), "-inf");
  EXPECT_EQ(plain_dec_text(kNaN), "nan");
  // dec_text keeps the blank sign position for infinity too.
  EXPECT_EQ(dec_text(kInf), " inf");
}

// An int16 is shown as its 16 bits read unsigned, with no leading zeros: -1 gives FFFF, -32768
// gives 8000.
TEST(HexText, SixteenBitWordsInTheirOwnWidth) {
  const struct {
    std::int16_t value;
    std::string_view expected;
  } cases[] = {
      {0, "0"}, {255, "FF"}, {-1, "FFFF"}, {-32768, "8000"}, {32767, "7FFF"}, {0xABC, "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hex_text(c.value), c.expected);
  }
}

// An int32 is shown in 32 bits: -1 gives FFFFFFFF, while 65535 stays FFFF, so the width follows
// the value's type and its digits, not any padding.
TEST(HexText, ThirtyTwoBitValuesInTheirOwnWidth) {
  const struct {
    std::int32_t value;
    std::string_view expected;
  } cases[] = {
      {0, "0"},         {0x1F, "1F"},
      {-1, "FFFFFFFF"}, {std::numeric_limits<std::int32_t>::min(), "80000000"},
      {65535, "FFFF"},  {0x7FFFFFFF, "7FFFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hex_text(c.value), c.expected);
  }
}

// ---- Leading-number rule ----------------------------------------------------------------------

struct ParseCase {
  std::string_view text;
  double expected;
};

// Compares exact doubles, so every expected value must be one a double can hold.
void expect_parses(const ParseCase& c) {
  SCOPED_TRACE(::testing::Message() << "text '" << c.text << "'");
  EXPECT_EQ(parse_number(c.text), c.expected);
}

// The longest number at the start is read and the rest ignored: "1.2.3" gives 1.2, "12abc" gives
// 12, "1,5" gives 1 because the comma ends the number, and "abc" or "" give 0.
TEST(ParseNumber, DecimalNumbersAtTheStart) {
  const ParseCase cases[] = {
      {"3", 3},
      {" 3", 3},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-7", -7},
      {"+5", 5},
      {"2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"1e+2", 100},
      {"1e3x", 1000},
      {"1.2.3", 1.2},
      {"1,5", 1},
      {"4294967295", 4294967295.0},
      {"-.25", -0.25},
      {"007", 7},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, NoNumberAtTheStartGivesZero) {
  const ParseCase cases[] = {
      {"+", 0}, {"-", 0},   {".", 0},    {"-.", 0},  {"e5", 0},  {"E", 0},    {"x3", 0},
      {"&", 0}, {"&X1", 0}, {"0x1F", 0}, {"inf", 0}, {"nan", 0}, {"-&H1", 0},
  };
  for (const auto& c : cases) expect_parses(c);
}

// parse_number gives 0 both for "0" and for no number at all; has_leading_number tells the two
// apart, and "&H" with no hexadecimal digit counts as no number.
TEST(ParseNumber, TellsAReadZeroFromNoNumber) {
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"0", true},   {" 0", true},  {"-0", true}, {".5", true}, {"&H0", true},
      {"&o7", true}, {"", false},   {"+", false}, {"-", false}, {".", false},
      {"e5", false}, {"&H", false}, {"x", false}, {"&", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_leading_number(c.text), c.found);
  }
}

TEST(ParseNumber, ExponentWithoutDigitsIsNotPartOfTheNumber) {
  // An exponent mark with no digits after it is left off, so the mantissa alone is read: "2.5E"
  // gives 2.5.
  const ParseCase cases[] = {{"1e", 1}, {"1e+", 1}, {"1e-", 1}, {"2.5E", 2.5}, {"1ex", 1}};
  for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, BlanksTabsAndLineFeedsAreDroppedEverywhere) {
  // Whitespace anywhere is removed before reading, even inside the number or its prefix: "1 2"
  // gives 12, "& H1F" gives 31.
  const ParseCase cases[] = {
      {"1 2", 12},   {"\t4\n2", 42}, {"  -  3 ", -3}, {"1 e 3", 1000},
      {"&H 1F", 31}, {"& H1F", 31},  {"\n\t ", 0},    {"2 . 5", 2.5},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, HexAndOctalFoldTo16Or32BitTwosComplement) {
  // A value up to FFFF folds into 16 bits (&H8000 gives -32768) and one up to FFFFFFFF into 32
  // bits, but &H10000 is above 16 bits yet positive in 32, so it stays 65536. Leading zeros do not
  // widen the fold, and reading stops at the first character that is not a digit: "&H1FG" gives
  // 31, "&O78" gives 7.
  const ParseCase cases[] = {
      {"&h1F", 31},
      {"&H1f", 31},
      {"&HFFFF", -1},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&H0000FFFF", -1},  // the value decides, not the number of digits
      {"&H10000", 65536},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&HFFFFFFFF", -1},
      {"&H1FG", 31},
      {"&O777", 511},
      {"&o17", 15},
      {"&O177777", -1},
      {"&O200000", 65536},
      {"&O37777777777", -1},
      {"&O78", 7},
      {"&H", 0},
      {"&O", 0},
      {"&Hxyz", 0},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, HexAndOctalWiderThan32BitsKeepTheirUnsignedValue) {
  // Past 32 bits there is no folding: the unsigned value is kept, rounded to the nearest double
  // where it has more bits than a double holds.
  const ParseCase cases[] = {
      {"&H100000000", 4294967296.0},
      {"&O40000000000", 4294967296.0},
      {"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0},
      // 2^63 written in octal: the digits regroup exactly into binary.
      {"&O1000000000000000000000", 9223372036854775808.0},
      // 2^63 - 1 needs 63 bits; the nearest double is 2^63.
      {"&O777777777777777777777", 9223372036854775808.0},
  };
  for (const auto& c : cases) expect_parses(c);
}

TEST(ParseNumber, TooLargeReadsAsInfinityTooSmallAsZero) {
  // Overflow reads as plus or minus infinity and underflow as 0, but a small mantissa can bring a
  // large exponent back into range: 0.001e310 gives 1e307.
  const ParseCase cases[] = {
      {"1e999", kInf}, {"-1e999", -kInf}, {"0.001e310", 1e307},
      {"1e-999", 0},   {"123e-400", 0},   {"1000e-310", 1e-307},
  };
  for (const auto& c : cases) expect_parses(c);
  EXPECT_TRUE(std::isinf(parse_number("9" + std::string(400, '9'))));
  // A hexadecimal number of 1201 bits overflows to infinity just as a long decimal one does.
  EXPECT_TRUE(std::isinf(parse_number("&H1" + std::string(300, '0'))));
}

TEST(ParseNumber, MinusZeroConvertsToZero) {
  const double value = parse_number("-0");
  EXPECT_EQ(value, 0.0);
  // Minus zero converts to a 16-bit 0 and prints with no sign.
  EXPECT_EQ(to_int16(value), std::optional<std::int16_t>{0});
  EXPECT_EQ(plain_dec_text(value), "0");
}

// ---- Rounding rules ---------------------------------------------------------------------------

struct Int16Case {
  double value;
  std::optional<std::int16_t> expected;
};

TEST(ToInt16, RoundsHalfToEvenWithinRange) {
  // Ties go to the even neighbour on both sides of zero. 32767.5 rounds up to 32768, which is out
  // of range, while -32768.5 rounds to -32768, which fits; -32768.6 rounds to -32769 and fails.
  // Non-finite values and huge ones give no value.
  const Int16Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {2.6, 3},
      {-2.6, -3},
      {0.5, 0},
      {-0.5, 0},
      {1.5, 2},
      {0.49999999999999994, 0},  // just below a half: adding 0.5 first would give 1
      {32767, 32767},
      {32767.4, 32767},
      {32767.5, std::nullopt},  // rounds to 32768
      {32768, std::nullopt},
      {-32768, -32768},
      {-32768.5, -32768},  // the even neighbour
      {-32768.6, std::nullopt},
      {-32769.5, std::nullopt},
      {1e300, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value);
    EXPECT_EQ(to_int16(c.value), c.expected);
  }
}

struct Int32Case {
  double value;
  std::optional<std::int32_t> expected;
};

TEST(ToInt32, RoundsHalfToEvenWithinRange) {
  // The same rules in 32 bits: 2147483647.5 rounds out of range and -2147483648.5 rounds into it.
  // Any whole value above the range, up to very large ones, gives no value.
  const Int32Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {2.6, 3},
      {2147483647, 2147483647},
      {2147483646.5, 2147483646},
      {2147483647.4, 2147483647},
      {2147483647.5, std::nullopt},  // rounds to 2147483648
      {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
      {-2147483648.5, std::numeric_limits<std::int32_t>::min()},  // the even neighbour
      {-2147483648.6, std::nullopt},
      {-2147483649.0, std::nullopt},
      {4294967295.0, std::nullopt},
      {4503599627370497.0, std::nullopt},
      {kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value);
    EXPECT_EQ(to_int32(c.value), c.expected);
  }
}

// ---- Whole-text conversion --------------------------------------------------------------------

TEST(TextToInt32, WholeTextMustBeOneNumber) {
  // The whole text must be one number after trimming blanks at both ends. Rounding still applies
  // ("2.5" gives 2), but any leftover character (an inner blank, a tab, a bare exponent, a bad hex
  // digit) or a value out of the 32-bit range gives no value.
  const struct {
    std::string_view text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"3", 3},
      {" 3", 3},
      {" 3  ", 3},
      {"-7", -7},
      {"+7", 7},
      {"2.5", 2},
      {"3.5", 4},
      {"1e3", 1000},
      {"&H1F", 31},  // a hexadecimal number is one number
      {"&HFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"3x", std::nullopt},
      {"x3", std::nullopt},
      {"1 2", std::nullopt},
      {"1e", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"&H", std::nullopt},
      {"&H1G", std::nullopt},
      {"\t3", std::nullopt},  // only blanks are trimmed
      {"4294967295", std::nullopt},
      {"2147483647.5", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text '" << c.text << "'");
    EXPECT_EQ(text_to_int32(c.text), c.expected);
  }
}

// ---- 32-bit views -----------------------------------------------------------------------------

TEST(UnsignedView, AddsTwoToThe32ForNegativeValues) {
  // Negative values get 2^32 added, so every int32 maps into 0 to 4294967295: -1 gives 4294967295,
  // the smallest int32 gives 2147483648.
  const struct {
    std::int32_t value;
    double expected;
  } cases[] = {
      {-1, 4294967295.0}, {std::numeric_limits<std::int32_t>::min(), 2147483648.0}, {5, 5.0},
      {0, 0.0},           {std::numeric_limits<std::int32_t>::max(), 2147483647.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_unsigned32(c.value), c.expected);
  }
  EXPECT_EQ(plain_dec_text(to_unsigned32(-1)), "4294967295");
}

TEST(SignedTwin, SubtractsTwoToThe32AboveTheSignedRange) {
  // Values above 2147483647 get 2^32 subtracted, non-whole ones included; values in range,
  // negative ones too, pass through unchanged.
  const struct {
    double value;
    double expected;
  } cases[] = {
      {4294967295.0, -1.0},
      {2147483648.0, -2147483648.0},
      {2147483647.0, 2147483647.0},
      {2147483647.5, 2147483647.5 - 4294967296.0},
      {5.0, 5.0},
      {-1.0, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_signed32(c.value), c.expected);
  }
}

TEST(SignedTwin, LargestUnsignedCountFitsOnlyThroughTheTwin) {
  // 4294967295 cannot be converted directly, but its signed twin -1 can.
  EXPECT_EQ(to_int32(4294967295.0), std::nullopt);
  EXPECT_EQ(to_int32(to_signed32(4294967295.0)), std::optional<std::int32_t>{-1});
}

TEST(SignedTwin, UndoesTheUnsignedView) {
  for (const std::int32_t value :
       {0, 1, -1, 12345, -12345, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(value);
    // The round trip through both views and back to int32 returns the original value, the extremes
    // included.
    EXPECT_EQ(to_int32(to_signed32(to_unsigned32(value))), std::optional<std::int32_t>{value});
  }
}

// ---- Patterns ---------------------------------------------------------------------------------

TEST(FormatText, Patterns) {
  // Each 0 before the point is a digit always shown in the integer part, and each 0 after it a
  // fixed decimal. A wider value is not cut (123 by "00" gives "123"), a tie goes away from zero
  // (2.5 gives "03"), and rounding can carry into the integer part (9.99995 gives "10.0000").
  const struct {
    double value;
    std::string_view pattern;
    std::string_view expected;
  } cases[] = {
      {7, "00", "07"},
      {57, "00", "57"},
      {123, "00", "123"},
      {0, "00", "00"},
      {7.5, "00", "08"},  // a tie goes away from zero
      {2.5, "00", "03"},
      {0.065536, "0.0000", "0.0655"},
      {1, "0.0000", "1.0000"},
      {4294.967296, "0.0000", "4294.9673"},
      {0, "0.0000", "0.0000"},
      {123.456, "0.0000", "123.4560"},
      {4294967296.0, "0.0000", "4294967296.0000"},
      {0.99995, "0.0000", "1.0000"},  // the carry runs into the integer part
      {9.99995, "0.0000", "10.0000"},
      {0.00004, "0.0000", "0.0000"},
      {2.5e-5, "0.0000", "0.0000"},
      {1e-300, "0.0000", "0.0000"},
      {5, "000", "005"},
      {0.5, "0", "1"},
      {0.4, "0", "0"},
      {0.25, ".00", ".25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " by '" << c.pattern << "'");
    EXPECT_EQ(format_text(c.value, c.pattern), c.expected);
  }
}

TEST(FormatText, DecimalTiesGoAwayFromZeroAsWritten) {
  // Each value is written as an exact decimal tie; its binary double may lie on either side.
  const struct {
    double value;
    std::string_view pattern;
    std::string_view expected;
  } cases[] = {
      {0.00005, "0.0000", "0.0001"},   {0.00015, "0.0000", "0.0002"}, {1.00005, "0.0000", "1.0001"},
      {2.00005, "0.0000", "2.0001"},   {0.12345, "0.0000", "0.1235"}, {1.005, "0.00", "1.01"},
      {-0.00005, "0.0000", "-0.0001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " by '" << c.pattern << "'");
    EXPECT_EQ(format_text(c.value, c.pattern), c.expected);
  }
}

// A whole count of microseconds divided by 10^6 is read by the pattern as the exact decimal
// number of seconds, so every tie at the fourth decimal rounds up: all ties below 10 s and the
// last 10 s of the 32-bit range, against the same rounding done in integers.
TEST(FormatText, MicrosecondCountsDividedByAMillionKeepEveryDecimalTie) {
  // The rounding done in integers: adding 50 and dividing by 100 rounds microseconds to
  // ten-thousandths of a second, ties up. Example: 1234550 us gives 12346, shown as "1.2346"; the
  // decimals are padded with zeros to four places.
  const auto expected = [](std::uint64_t microseconds) {
    const std::uint64_t ten_thousandths = (microseconds + 50) / 100;
    std::string decimals = std::to_string(ten_thousandths % 10000);
    decimals.insert(0, 4 - decimals.size(), '0');
    return std::to_string(ten_thousandths / 10000) + "." + decimals;
  };
  constexpr std::uint64_t kSpan = 10'000'000;
  constexpr std::uint64_t kLargestPeriod = 4'294'967'296;  // time constant 4294967295
  int mismatches = 0;
  // Two spans of 10 s, from 50 us and from 10 s below the largest period; stepping by 100 from an
  // end of 50 keeps every value an exact tie.
  for (const std::uint64_t start : {std::uint64_t{50}, kLargestPeriod - kSpan + 50}) {
    for (std::uint64_t microseconds = start; microseconds < start + kSpan; microseconds += 100) {
      const std::string shown = format_text(static_cast<double>(microseconds) / 1e6, "0.0000");
      // Every mismatch is counted, but only the first five are reported one by one.
      if (shown != expected(microseconds) && ++mismatches <= 5) {
        ADD_FAILURE() << microseconds << " us shows " << shown;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FormatText, NegativeValueThatRoundsToZeroHasNoSign) {
  // A negative value that rounds to zero, and minus zero itself, lose their sign; -1.5 keeps it.
  EXPECT_EQ(format_text(-0.00004, "0.0000"), "0.0000");
  EXPECT_EQ(format_text(-0.0, "00"), "00");
  EXPECT_EQ(format_text(-1.5, "0.0000"), "-1.5000");
}

// ---- Trimming ---------------------------------------------------------------------------------

TEST(TrimText, RemovesBlanksAtBothEndsOnly) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {" 0", "0"}, {"  a b  ", "a b"}, {"", ""}, {"   ", ""}, {"x", "x"}, {"\tx ", "\tx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text '" << c.text << "'");
    EXPECT_EQ(trim_text(c.text), c.expected);
  }
}

}  // namespace
}  // namespace ql

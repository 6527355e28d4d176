// Number/text conversions shared by every window: one rule each, so a number is written into a
// label the same way everywhere and read back out of a text the same way everywhere.
//
// A conversion that cannot give a value returns an empty optional; no function here throws or
// has undefined behaviour for any input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// 2^32, the number of 32-bit patterns: the unsigned view and the signed twin of a 32-bit value
// lie this far apart.
inline constexpr double kTwoPow32 = 4294967296.0;

// Decimal text with a sign position: '-' before a negative number, one blank before 0 or more.
// 5 -> " 5", 0 -> " 0", -1 -> "-1". A double must hold a whole number (it is rounded if not,
// a tie to even; -0.0 gives " 0"). An infinity or NaN gives "inf", "-inf" or "nan".
std::string dec_text(std::int64_t value);
std::string dec_text(double whole);

// The same without the blank: 5 -> "5", -1 -> "-1", 4294967295 -> "4294967295".
std::string plain_dec_text(std::int64_t value);
std::string plain_dec_text(double whole);

// Upper-case hexadecimal digits of a value in its own width; a negative value is written as its
// two's complement: hex_text(int16_t{-1}) -> "FFFF", hex_text(int32_t{-1}) -> "FFFFFFFF".
std::string hex_text(std::int16_t value);
std::string hex_text(std::int32_t value);

// The leading number of a text, read as a double. Blanks, tabs and line feeds are dropped
// wherever they stand; "&H"/"&O" prefixes read hexadecimal/octal digits (a value that fits 16
// bits is taken as 16-bit two's complement, one that fits 32 bits as 32-bit two's complement,
// a wider one as its plain unsigned value); otherwise the longest decimal number at the start
// ("+"/"-", digits with one '.', optional exponent). No number at the start gives 0. A decimal
// number too large for a double reads as an infinity, which every rounding rule refuses.
double parse_number(std::string_view text);

// Whether the leading-number rule finds a number at the start of the text at all (it reads a text
// without one as 0, which must not pass for a typed 0 where that matters).
bool has_leading_number(std::string_view text);

// Round to the nearest integer, a tie going to the even neighbour; empty when the result does
// not fit the width (or the input is not finite).
std::optional<std::int16_t> to_int16(double value);
std::optional<std::int32_t> to_int32(double value);

// The text, apart from blanks at either end, must be one number as a whole; that number
// is rounded by to_int32. Empty for "", "3x", "x3", "1 2" and numbers out of range. A number
// under the leading-number rule counts, so "&H1F" gives 31 and "&HFFFFFFFF" -1 ("&H" alone is no
// number).
std::optional<std::int32_t> text_to_int32(std::string_view text);

// The unsigned view of a 32-bit value: v + 4294967296 when v is negative, else v.
double to_unsigned32(std::int32_t value);

// The signed 32-bit twin of a number read from a text: x - 4294967296 when x is above
// 2147483647, else x. The caller then applies to_int32.
double to_signed32(double value);

// A number 0 or more by a pattern of '0' digits with an optional '.', e.g. "00" (at least two
// digits: 7 -> "07") and "0.0000" (exactly four decimals, a tie rounded away from zero:
// 0.065536 -> "0.0655"). A tie is judged on the shortest decimal text of the double, so 1.00005
// gives "1.0001". A negative value keeps its '-' unless it rounds to zero.
std::string format_text(double value, std::string_view pattern);

// The text without blanks (' ') at its start and end; tabs and line feeds stay.
std::string trim_text(std::string_view text);

}  // namespace ql

// Numbers written by a pattern of '0' digits with an optional '.'.
#include "core/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace ql {
namespace {

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

// A double written as decimal digits: value = 0.digits x 10^point (digits without a sign).
struct DecimalDigits {
  std::string digits;
  long point = 0;

  char at(long index) const {
    return index >= 0 && index < static_cast<long>(digits.size()) ? digits[index] : '0';
  }
};

// The shortest decimal digits that read back as the same double, so that a value written as
// 1.00005 is a decimal tie even though the binary value lies a little below it.
DecimalDigits shortest_decimal_digits(double magnitude) {
  std::array<char, 40> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), result.ptr);
  const std::size_t exponent_mark = text.find('e');
  DecimalDigits decimal;
  for (const char c : text.substr(0, exponent_mark)) {
    if (is_decimal_digit(c)) decimal.digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view exponent_text = text.substr(exponent_mark + 1);
  const char* exponent_begin = exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0);
  std::from_chars(exponent_begin, exponent_text.data() + exponent_text.size(), exponent);
  decimal.point = exponent + 1;
  return decimal;
}

// Keeps `decimals` digits after the point; a dropped part of one half or more rounds the kept
// digits up (away from zero, as the digits carry no sign).
void round_half_away(DecimalDigits& decimal, long decimals) {
  const long keep = decimal.point + decimals;
  if (keep >= static_cast<long>(decimal.digits.size())) return;
  if (keep < 0) {  // every digit lies below the first dropped place, which holds a 0
    decimal.digits.clear();
    return;
  }
  const bool round_up = decimal.digits[keep] >= '5';
  decimal.digits.resize(keep);
  if (!round_up) return;
  for (auto it = decimal.digits.rbegin(); it != decimal.digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  decimal.digits.insert(decimal.digits.begin(), '1');  // carry out of the first digit
  ++decimal.point;
}

}  // namespace

std::string format_text(double value, std::string_view pattern) {
  if (!std::isfinite(value)) return plain_dec_text(value);

  const std::size_t point_at = pattern.find('.');
  const std::string_view integer_pattern = pattern.substr(0, point_at);
  const std::string_view decimal_pattern =
      point_at == std::string_view::npos ? std::string_view{} : pattern.substr(point_at + 1);
  const long min_integer_digits =
      static_cast<long>(std::count(integer_pattern.begin(), integer_pattern.end(), '0'));
  const long decimals =
      static_cast<long>(std::count(decimal_pattern.begin(), decimal_pattern.end(), '0'));

  DecimalDigits decimal = shortest_decimal_digits(std::fabs(value));
  round_half_away(decimal, decimals);

  std::string integer_part;
  for (long i = 0; i < decimal.point; ++i) {
    const char digit = decimal.at(i);
    if (integer_part.empty() && digit == '0') continue;  // no leading zeros of the value itself
    integer_part.push_back(digit);
  }
  if (static_cast<long>(integer_part.size()) < min_integer_digits) {
    integer_part.insert(0, static_cast<std::size_t>(min_integer_digits) - integer_part.size(), '0');
  }

  std::string text;
  const bool nonzero = decimal.digits.find_first_not_of('0') != std::string::npos;
  if (value < 0 && nonzero) text.push_back('-');
  text += integer_part;
  if (point_at != std::string_view::npos) {
    text.push_back('.');
    for (long i = 0; i < decimals; ++i) text.push_back(decimal.at(decimal.point + i));
  }
  return text;
}

}  // namespace ql

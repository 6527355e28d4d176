// Texts written from numbers, the rounding rules, the 32-bit views and trimming.
#include "core/conversions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ql {
namespace {

// The nearest whole number, a tie going to the even neighbour. Independent of the floating-point
// rounding mode. v - floor(v) is exact for every double, so the tie test sees the true fraction.
double round_half_even(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction < 0.5) return lower;
  if (fraction > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <typename Int>
std::optional<Int> round_to(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = round_half_even(value);
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(rounded);
}

// Decimal digits of a double taken as a whole number, '-' first when negative; no blank.
std::string whole_number_digits(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const double whole = round_half_even(value);
  if (whole == 0.0) return "0";  // also -0.0 and values that round to it
  // Every whole double below 2^63 in size is exactly an int64, whose digits are the same and
  // quicker to write (the monitors write counts several times a second).
  if (std::fabs(whole) < 9223372036854775808.0) {
    return std::to_string(static_cast<std::int64_t>(whole));
  }
  // The largest double has 309 digits.
  std::array<char, 330> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole,
                                    std::chars_format::fixed, 0);
  return std::string(buffer.data(), result.ptr);
}

std::string with_sign_position(std::string digits) {
  if (!digits.empty() && digits.front() == '-') return digits;
  return " " + digits;
}

template <typename Unsigned>
std::string upper_hex_digits(Unsigned bits) {
  std::array<char, 2 * sizeof(Unsigned)> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), bits, 16);
  std::string text(buffer.data(), result.ptr);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string dec_text(std::int64_t value) {
  return with_sign_position(std::to_string(value));
}
std::string dec_text(double whole) {
  return with_sign_position(whole_number_digits(whole));
}

std::string plain_dec_text(std::int64_t value) {
  return std::to_string(value);
}
std::string plain_dec_text(double whole) {
  return whole_number_digits(whole);
}

std::string hex_text(std::int16_t value) {
  return upper_hex_digits(static_cast<std::uint16_t>(value));
}
std::string hex_text(std::int32_t value) {
  return upper_hex_digits(static_cast<std::uint32_t>(value));
}

std::optional<std::int16_t> to_int16(double value) {
  return round_to<std::int16_t>(value);
}
std::optional<std::int32_t> to_int32(double value) {
  return round_to<std::int32_t>(value);
}
double to_unsigned32(std::int32_t value) {
  return value < 0 ? static_cast<double>(value) + kTwoPow32 : static_cast<double>(value);
}

double to_signed32(double value) {
  return value > 2147483647.0 ? value - kTwoPow32 : value;
}
std::string trim_text(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace ql

// The leading-number rule and the whole-text conversion: reading numbers out of texts.
#include "core/conversions.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

namespace ql {
namespace {

constexpr double kTwoPow16 = 65536.0;

bool is_dropped_space(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_octal_digit(char c) {
  return c >= '0' && c <= '7';
}
bool is_hex_digit(char c) {
  return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A number found at the start of a text: its value and how many characters it took (0: none).
struct LeadingNumber {
  double value = 0.0;
  std::size_t length = 0;
};

// The nearest double to a run of octal digits: the digits are regrouped bit for bit into
// hexadecimal digits, so that a run of any length is rounded correctly by from_chars.
std::string octal_as_hex_digits(std::string_view octal) {
  std::string hex;
  hex.reserve(octal.size());
  const std::size_t total_bits = 3 * octal.size();
  // Leading zero bits that make the bit count a multiple of four.
  unsigned pending_bits = static_cast<unsigned>((4 - total_bits % 4) % 4);
  unsigned pending = 0;
  for (const char c : octal) {
    pending = (pending << 3) | static_cast<unsigned>(c - '0');
    pending_bits += 3;
    while (pending_bits >= 4) {
      pending_bits -= 4;
      hex.push_back("0123456789ABCDEF"[(pending >> pending_bits) & 0xF]);
      pending &= (1U << pending_bits) - 1U;
    }
  }
  return hex;
}

// The value of a run of hexadecimal digits; a run too long for a double reads as an infinity.
double hex_digits_value(std::string_view hex) {
  double value = 0.0;
  const auto result =
      std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  return value;
}

// A value that fits 16 bits is a 16-bit two's-complement pattern, one that fits 32 bits a 32-bit
// pattern; anything wider keeps its unsigned value.
double as_twos_complement(double unsigned_value) {
  if (unsigned_value < kTwoPow16) {
    return unsigned_value >= kTwoPow16 / 2 ? unsigned_value - kTwoPow16 : unsigned_value;
  }
  if (unsigned_value < kTwoPow32) {
    return unsigned_value >= kTwoPow32 / 2 ? unsigned_value - kTwoPow32 : unsigned_value;
  }
  return unsigned_value;
}

// "&H1F", "&o17": the prefix and the digits after it; no digits is no number.
LeadingNumber read_radix_number(std::string_view text, bool hexadecimal) {
  const std::string_view rest = text.substr(2);
  std::size_t count = 0;
  while (count < rest.size() &&
         (hexadecimal ? is_hex_digit(rest[count]) : is_octal_digit(rest[count]))) {
    ++count;
  }
  if (count == 0) return {};
  const std::string_view digits = rest.substr(0, count);
  const double value =
      hex_digits_value(hexadecimal ? std::string(digits) : octal_as_hex_digits(digits));
  return {as_twos_complement(value), 2 + count};
}

// Whether a decimal number that no double can hold is too large rather than too small: its first
// significant digit stands at or above the units place once the exponent is applied.
bool is_beyond_largest(std::string_view mantissa, std::string_view exponent) {
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first_significant = mantissa.find_first_not_of("0.");
  if (first_significant == std::string_view::npos) return false;
  long long place = first_significant < point
                        ? static_cast<long long>(point - first_significant - 1)
                        : -static_cast<long long>(first_significant - point);
  // The exponent's digits, saturated far beyond any double's range.
  bool exponent_negative = false;
  long long exponent_value = 0;
  for (const char c : exponent) {
    if (c == '-') exponent_negative = true;
    if (is_decimal_digit(c) && exponent_value < 1'000'000'000) {
      exponent_value = exponent_value * 10 + (c - '0');
    }
  }
  place += exponent_negative ? -exponent_value : exponent_value;
  return place >= 0;
}

// An optional sign, digits holding at most one '.', then an exponent if one with digits follows.
LeadingNumber read_decimal_number(std::string_view text) {
  std::size_t end = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++end;
  const std::size_t mantissa_begin = end;
  std::size_t digit_count = 0;
  bool seen_point = false;
  for (; end < text.size(); ++end) {
    if (is_decimal_digit(text[end])) {
      ++digit_count;
    } else if (text[end] == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digit_count == 0) return {};
  const std::size_t mantissa_end = end;

  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent_end = end + 1;
    if (exponent_end < text.size() && (text[exponent_end] == '+' || text[exponent_end] == '-')) {
      ++exponent_end;
    }
    const std::size_t exponent_digits_begin = exponent_end;
    while (exponent_end < text.size() && is_decimal_digit(text[exponent_end])) ++exponent_end;
    if (exponent_end > exponent_digits_begin) end = exponent_end;
  }

  const std::string_view magnitude_text = text.substr(mantissa_begin, end - mantissa_begin);
  double magnitude = 0.0;
  const auto result =
      std::from_chars(magnitude_text.data(), magnitude_text.data() + magnitude_text.size(),
                      magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view mantissa = text.substr(mantissa_begin, mantissa_end - mantissa_begin);
    const std::string_view exponent =
        end > mantissa_end ? text.substr(mantissa_end + 1, end - mantissa_end - 1) : "";
    magnitude =
        is_beyond_largest(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return {negative ? -magnitude : magnitude, end};
}

// The number at the start of a text that holds no dropped spaces.
LeadingNumber read_leading_number(std::string_view text) {
  if (text.size() >= 2 && text[0] == '&') {
    if (text[1] == 'H' || text[1] == 'h') return read_radix_number(text, true);
    if (text[1] == 'O' || text[1] == 'o') return read_radix_number(text, false);
  }
  return read_decimal_number(text);
}

}  // namespace

namespace {
// The text without the blanks, tabs and line feeds that the leading-number rule drops.
std::string without_dropped_spaces(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text) {
    if (!is_dropped_space(c)) compact.push_back(c);
  }
  return compact;
}
}  // namespace

double parse_number(std::string_view text) {
  return read_leading_number(without_dropped_spaces(text)).value;
}

bool has_leading_number(std::string_view text) {
  return read_leading_number(without_dropped_spaces(text)).length > 0;
}
std::optional<std::int32_t> text_to_int32(std::string_view text) {
  const std::string trimmed = trim_text(text);
  const LeadingNumber number = read_leading_number(trimmed);
  if (number.length == 0 || number.length != trimmed.size()) return std::nullopt;
  return to_int32(number.value);
}

}  // namespace ql

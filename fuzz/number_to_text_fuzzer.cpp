// Numbers written as texts and the rounding rules, on numbers made from the input: the decimal
// and hexadecimal texts read back to the number they were written from, the rounding rules agree
// with rounding half to even, the 32-bit views are each other's inverse, and the patterns "00" and
// "0.0000" (and any pattern at all) give well-formed texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversions.h"
#include "fuzz/fuzz_support.h"

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}
bool all_hex_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

void check_decimal_texts(std::int64_t value) {
  const std::string signed_text = ql::dec_text(value);
  const std::string plain = ql::plain_dec_text(value);
  QL_FUZZ_REQUIRE(signed_text == (value < 0 ? plain : " " + plain));
  QL_FUZZ_REQUIRE(all_digits(value < 0 ? plain.substr(1) : plain));
  QL_FUZZ_REQUIRE(ql::parse_number(signed_text) == static_cast<double>(value));
  QL_FUZZ_REQUIRE(ql::parse_number(plain) == static_cast<double>(value));
  // A whole double writes the same digits as the integer it holds.
  const auto as_double = static_cast<double>(value);
  if (std::abs(as_double) < 9007199254740992.0)
    QL_FUZZ_REQUIRE(ql::dec_text(as_double) == signed_text);
}

void check_int32(std::int32_t value) {
  QL_FUZZ_REQUIRE(ql::text_to_int32(ql::dec_text(std::int64_t{value})) == value);
  QL_FUZZ_REQUIRE(ql::text_to_int32(ql::plain_dec_text(std::int64_t{value})) == value);
  QL_FUZZ_REQUIRE(ql::to_int32(static_cast<double>(value)) == value);

  // The unsigned view and the signed twin undo each other.
  const double unsigned_view = ql::to_unsigned32(value);
  QL_FUZZ_REQUIRE(unsigned_view >= 0 && unsigned_view < ql::kTwoPow32);
  QL_FUZZ_REQUIRE(ql::to_int32(ql::to_signed32(unsigned_view)) == value);
  const std::string shown = ql::plain_dec_text(unsigned_view);
  QL_FUZZ_REQUIRE(all_digits(shown));
  QL_FUZZ_REQUIRE(ql::to_int32(ql::to_signed32(ql::parse_number(shown))) == value);

  // Hexadecimal: up to 8 upper-case digits without leading zeros; read back under "&H", a
  // pattern of at most four digits is a 16-bit value.
  const std::string hex = ql::hex_text(value);
  QL_FUZZ_REQUIRE(all_hex_digits(hex) && hex.size() <= 8 && (hex == "0" || hex[0] != '0'));
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const double expected = bits <= 0xFFFF ? static_cast<double>(static_cast<std::int16_t>(bits))
                                         : static_cast<double>(value);
  QL_FUZZ_REQUIRE(ql::parse_number("&H" + hex) == expected);
  QL_FUZZ_REQUIRE(ql::parse_number("&h" + hex) == expected);
}

void check_int16(std::int16_t value) {
  const std::string hex = ql::hex_text(value);
  QL_FUZZ_REQUIRE(all_hex_digits(hex) && hex.size() <= 4 && (hex == "0" || hex[0] != '0'));
  QL_FUZZ_REQUIRE(ql::parse_number("&H" + hex) == value);
  QL_FUZZ_REQUIRE(ql::to_int16(static_cast<double>(value)) == value);
  QL_FUZZ_REQUIRE(ql::hex_text(std::int32_t{value}).ends_with(hex));
}

// Rounding half to even in the default rounding mode, the reference for the rounding rules.
template <typename Int>
void check_rounding(double value, std::optional<Int> rounded) {
  if (!std::isfinite(value)) {
    QL_FUZZ_REQUIRE(!rounded);
    return;
  }
  const double nearest = std::nearbyint(value);
  const bool fits = nearest >= static_cast<double>(std::numeric_limits<Int>::min()) &&
                    nearest <= static_cast<double>(std::numeric_limits<Int>::max());
  QL_FUZZ_REQUIRE(rounded.has_value() == fits);
  if (rounded) QL_FUZZ_REQUIRE(static_cast<double>(*rounded) == nearest);
}

void check_double(double value) {
  check_rounding(value, ql::to_int16(value));
  check_rounding(value, ql::to_int32(value));

  if (!std::isfinite(value)) return;
  // A double as a whole number: the digits of its nearest whole number.
  const std::string plain = ql::plain_dec_text(value);
  const double whole = std::nearbyint(value);
  QL_FUZZ_REQUIRE(all_digits(plain.starts_with('-') ? plain.substr(1) : plain));
  QL_FUZZ_REQUIRE(ql::parse_number(plain) == whole);
  QL_FUZZ_REQUIRE(ql::dec_text(value) == (plain.starts_with('-') ? plain : " " + plain));

  // "0.0000": at least one digit, a point, four decimals, within half a unit of the last place.
  const double magnitude = std::fabs(value);
  if (magnitude < 1e12) {
    const std::string period = ql::format_text(magnitude, "0.0000");
    const std::size_t point = period.find('.');
    QL_FUZZ_REQUIRE(point != std::string::npos && point >= 1 && period.size() == point + 5);
    QL_FUZZ_REQUIRE(all_digits(period.substr(0, point)) && all_digits(period.substr(point + 1)));
    QL_FUZZ_REQUIRE(std::fabs(ql::parse_number(period) - magnitude) <= 0.00005 + 1e-9 * magnitude);
  }
  // "00": at least two digits.
  if (whole >= 0 && whole < 1e15) {
    const std::string two = ql::format_text(whole, "00");
    QL_FUZZ_REQUIRE(all_digits(two) && two.size() >= 2 && ql::parse_number(two) == whole);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  check_decimal_texts(input.ConsumeIntegral<std::int64_t>());
  check_int32(input.ConsumeIntegral<std::int32_t>());
  check_int16(input.ConsumeIntegral<std::int16_t>());
  // Any bit pattern: infinities, NaNs, subnormals and huge values included.
  check_double(std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>()));
  check_double(input.ConsumeFloatingPoint<double>());
  // Any pattern at all gives some text without undefined behaviour.
  const double value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
  const std::string pattern = input.ConsumeRemainingBytesAsString();
  const std::string text = ql::format_text(value, pattern.substr(0, 64));
  QL_FUZZ_REQUIRE(text.size() < 400);
  return 0;
}

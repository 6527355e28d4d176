// The io tool's values as a command line writes them and as its output shows them: points, numbers,
// durations, port modes and debounce settings.
//
//   points     "IN 23", "OUT 23", "IN23", "23" and "2.3" are port 2, bit 3 (IN/OUT in either case)
//   numbers    decimal ("15") or hexadecimal after 0x ("0x0F"), never negative
//   durations  seconds, with up to six decimals ("10", "0.25")
//   modes      "in" and "out", the panel's "Input Mode" and "Output Mode"
//   debounce   "none", "100hz", "200hz", "1khz", the panel's "No Debounce", "100 Hz", "200 Hz"
//              and "1 KHz" (codes 0 to 3)
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/card_driver.h"

namespace ql::io {

struct Point {
  int port = 0;  // 0..5
  int bit = 0;   // 0..7

  int index() const { return port * kBitsPerPort + bit; }
  bool operator==(const Point&) const = default;
  auto operator<=>(const Point&) const = default;
};

inline Point point_at(int index) {
  return Point{index / kBitsPerPort, index % kBitsPerPort};
}

std::optional<Point> parse_point(std::string_view text);
// "IN 23", "OUT 23".
std::string input_label(Point point);
std::string output_label(Point point);

// A port number, 0 to 5, as a number above.
std::optional<int> parse_port(std::string_view text);

// A number from 0 to `max`; nothing for any other text (blanks, signs and overflow included).
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max);

// A duration of at least one microsecond and at most a year.
std::optional<std::chrono::microseconds> parse_seconds(std::string_view text);

// "in" -> false, "out" -> true (either case).
std::optional<bool> parse_output_mode(std::string_view text);
inline std::string_view mode_name(bool output) {
  return output ? "out" : "in";
}

inline constexpr int kDebounceCodes = 4;
std::optional<int> parse_debounce(std::string_view text);
// The name of a debounce code; a code the card should not hold shows as "code N".
std::string debounce_name(int code);

// "0x0F" for hex(15, 2): upper-case digits, at least `digits` of them.
std::string hex(std::uint32_t value, int digits);

// "12.500000" for 12.5 s: seconds with six decimals.
std::string seconds_text(std::chrono::microseconds span);

}  // namespace ql::io

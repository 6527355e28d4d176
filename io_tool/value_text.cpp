/*
 * Turns command-line words into points, ports, numbers, spans, modes and debounce codes, and turns
 * values back into labels and text. Words match in any ASCII case: the text is lowered and
 * compared with lowercase words. Each parser returns nullopt for anything it does not accept
 * whole, and the caller reports it.
 */
#include "io_tool/value_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace ql::io {

namespace {

// The index is the debounce code; parse_debounce and debounce_name both rely on that.
constexpr std::array<std::string_view, kDebounceCodes> kDebounceNames = {"none", "100hz", "200hz",
                                                                         "1khz"};

// lower_word must already be lowercase; only text is lowered.
bool same_word(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower_word[i]) return false;
  }
  return true;
}

bool starts_with_word(std::string_view text, std::string_view lower_word) {
  return text.size() >= lower_word.size() &&
         same_word(text.substr(0, lower_word.size()), lower_word);
}

std::optional<int> digit(char c, int below) {
  // Accepts '0' up to one below `below`; e.g. below 8 takes 0 to 7.
  if (c < '0' || c >= '0' + below) return std::nullopt;
  return c - '0';
}

}  // namespace

std::optional<Point> parse_point(std::string_view text) {
  // An optional OUT or IN prefix in any case, then any spaces, then port and bit as two digits or
  // as p.b: "out 23" and "2.3" both give port 2, bit 3.
  if (starts_with_word(text, "out")) {
    text.remove_prefix(3);
  } else if (starts_with_word(text, "in")) {
    text.remove_prefix(2);
  }
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::optional<int> port;
  std::optional<int> bit;
  if (text.size() == 2) {
    port = digit(text[0], kPortCount);
    bit = digit(text[1], kBitsPerPort);
  } else if (text.size() == 3 && text[1] == '.') {
    port = digit(text[0], kPortCount);
    bit = digit(text[2], kBitsPerPort);
  }
  if (!port || !bit) return std::nullopt;
  return Point{*port, *bit};
}

std::string input_label(Point point) {
  return "IN " + std::to_string(point.port) + std::to_string(point.bit);
}

std::string output_label(Point point) {
  return "OUT " + std::to_string(point.port) + std::to_string(point.bit);
}

std::optional<int> parse_port(std::string_view text) {
  // Ports run from 0 to kPortCount - 1, in decimal or 0x hex.
  const auto port = parse_number(text, kPortCount - 1);
  if (!port) return std::nullopt;
  return static_cast<int>(*port);
}

std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t max) {
  int base = 10;
  // The prefix needs a digit after it: "0x" alone stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    // Signs, spaces and other characters are rejected up front; hex letters in decimal text fail
    // below when from_chars stops early.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Overflow, trailing text and values above max all give nullopt.
  if (error != std::errc() || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::chrono::microseconds> parse_seconds(std::string_view text) {
  constexpr std::uint64_t kYear = 365ull * 24 * 3600;
  const auto point = text.find('.');
  const auto whole = parse_number(text.substr(0, point), kYear);
  // Hex is refused for seconds, and the whole part is required, so ".5" fails.
  if (!whole || text.substr(0, point).starts_with("0x")) return std::nullopt;
  std::uint64_t micros = *whole * 1'000'000;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 6) return std::nullopt;
    // Each fraction digit is worth a tenth of the one before: "1.25" gives 1,000,000 + 2×100,000 +
    // 5×10,000 = 1,250,000 us.
    std::uint64_t scale = 100'000;
    for (char c : fraction) {
      const auto d = digit(c, 10);
      if (!d) return std::nullopt;
      micros += static_cast<std::uint64_t>(*d) * scale;
      scale /= 10;
    }
  }
  // Zero and spans beyond a year are refused.
  if (micros == 0 || micros > kYear * 1'000'000) return std::nullopt;
  return std::chrono::microseconds{static_cast<std::int64_t>(micros)};
}

std::optional<bool> parse_output_mode(std::string_view text) {
  if (same_word(text, "in")) return false;
  if (same_word(text, "out")) return true;
  return std::nullopt;
}

std::optional<int> parse_debounce(std::string_view text) {
  for (int code = 0; code < kDebounceCodes; ++code) {
    if (same_word(text, kDebounceNames[code])) return code;
  }
  return std::nullopt;
}

std::string debounce_name(int code) {
  // Unknown codes show as text like "code 7" rather than failing.
  if (code < 0 || code >= kDebounceCodes) return "code " + std::to_string(code);
  return std::string(kDebounceNames[code]);
}

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  // Zero-padded to at least `digits` digits; wider values print whole, e.g. hex(0x1234, 2) is
  // 0x1234.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string seconds_text(std::chrono::microseconds span) {
  const std::int64_t micros = span.count();
  const char* sign = micros < 0 ? "-" : "";
  // Negated as -(micros + 1) + 1 so the most negative count does not overflow; e.g. -1500000
  // prints -1.500000.
  const std::uint64_t magnitude = micros < 0 ? static_cast<std::uint64_t>(-(micros + 1)) + 1
                                             : static_cast<std::uint64_t>(micros);
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%06llu", sign,
                static_cast<unsigned long long>(magnitude / 1'000'000),
                static_cast<unsigned long long>(magnitude % 1'000'000));
  return text;
}

}  // namespace ql::io

// How long the UTF-8 sequence at the start of a text is, for code that must keep text valid UTF-8
// (the session log) or carry bytes that are not UTF-8 through a text type (the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ql {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when the
// text is empty or does not start with one: stray continuation bytes, overlong forms, surrogates
// and code points above U+10FFFF are refused, as the Unicode standard says.
inline std::size_t utf8_sequence_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80U) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0U) != 0x80U) return 0;
    code = code << 6U | (at(i) & 0x3FU);
  }
  const bool overlong = (length == 3 && code < 0x800U) || (length == 4 && code < 0x10000U);
  const bool surrogate = code >= 0xD800U && code <= 0xDFFFU;
  if (overlong || surrogate || code > 0x10FFFFU) return 0;
  return length;
}

}  // namespace ql

// Texts read as numbers: the leading-number rule, the whole-text conversion, trimming and the card
// number taken from the selector text, on any bytes, with the rules' own invariants checked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversions.h"
#include "core/global_state.h"
#include "core/selected_card.h"
#include "fuzz/fuzz_support.h"

namespace {

bool same_number(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

void check_leading_number(std::string_view text) {
  const double value = ql::parse_number(text);
  const bool found = ql::has_leading_number(text);
  QL_FUZZ_REQUIRE(!std::isnan(value));
  QL_FUZZ_REQUIRE(found || value == 0.0);

  // Blanks, tabs and line feeds are dropped wherever they stand.
  for (const char space : {' ', '\t', '\n'}) {
    const std::size_t at =
        text.empty() ? 0 : static_cast<unsigned char>(text[0]) % (text.size() + 1);
    std::string spaced(text);
    spaced.insert(at, 1, space);
    QL_FUZZ_REQUIRE(same_number(ql::parse_number(spaced), value));
    QL_FUZZ_REQUIRE(ql::has_leading_number(spaced) == found);
  }
  // A character that no number can hold ends the number: what follows it plays no part.
  QL_FUZZ_REQUIRE(same_number(ql::parse_number(std::string(text) + "x9"), value));
  QL_FUZZ_REQUIRE(ql::has_leading_number(std::string(text) + "x9") == found);
}

void check_whole_text(std::string_view text) {
  const std::optional<std::int32_t> whole = ql::text_to_int32(text);
  if (!whole) return;
  // One number as a whole is also the text's leading number, rounded the same way.
  QL_FUZZ_REQUIRE(ql::has_leading_number(text));
  QL_FUZZ_REQUIRE(ql::to_int32(ql::parse_number(text)) == whole);
  QL_FUZZ_REQUIRE(ql::text_to_int32(" " + std::string(text) + " ") == whole);
  QL_FUZZ_REQUIRE(!ql::text_to_int32(std::string(text) + "x"));
}

void check_trim(std::string_view text) {
  const std::string trimmed = ql::trim_text(text);
  QL_FUZZ_REQUIRE(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
  QL_FUZZ_REQUIRE(text.find(trimmed) != std::string_view::npos);
  QL_FUZZ_REQUIRE(ql::trim_text(trimmed) == trimmed);
  QL_FUZZ_REQUIRE(trimmed.empty() == (text.find_first_not_of(' ') == std::string_view::npos));
}

void check_selected_card(std::string_view text) {
  const ql::SelectedCard selected = ql::selected_card(text);
  // A table slot belongs to the card of the same number, and only cards 0 to 15 have one.
  if (selected.slot) {
    QL_FUZZ_REQUIRE(*selected.slot < ql::kCardSlots);
    QL_FUZZ_REQUIRE(selected.card == static_cast<ql::CardNo>(*selected.slot));
  } else {
    QL_FUZZ_REQUIRE(selected.card < 0 || selected.card >= static_cast<int>(ql::kCardSlots));
  }
  // Blanks around the number, as the selector's list writes it (" 3"), change nothing.
  const ql::SelectedCard padded = ql::selected_card(" " + std::string(text) + " ");
  QL_FUZZ_REQUIRE(padded.card == selected.card && padded.slot == selected.slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_leading_number(text);
  check_whole_text(text);
  check_trim(text);
  check_selected_card(text);
  return 0;
}

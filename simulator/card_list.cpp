/*
 * Turns the QL60258_SIM_CARDS text into the card numbers to host. parse_card_list cuts the text at
 * each comma and passes every piece to parse_card_number, which trims blanks and accepts only a
 * whole decimal number from 0 to kHighestCardNo. hosted_cards falls back to cards 0 and 1, with a
 * complaint when the text was set but not accepted. card_numbers_from_environment reads the
 * variable and prints any complaint to stderr.
 */
#include "simulator/card_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "simulator/simulated_cards.h"

namespace ql::sim {

namespace {

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A piece of nothing but blanks becomes empty and is rejected below.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<CardNo> parse_card_number(std::string_view text) {
  text = trim_blanks(text);
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" stops from_chars before the end and "" parses nothing, so both are rejected; "-1" parses
  // and fails the range check next.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (value < 0 || value > kHighestCardNo) return std::nullopt;
  return static_cast<CardNo>(value);
}

}  // namespace

std::optional<std::vector<CardNo>> parse_card_list(std::string_view text) {
  std::vector<CardNo> cards;
  while (true) {
    const auto comma = text.find(',');
    // Without a comma, substr takes the rest of the text. An empty piece, as in "1,,2" or "1,",
    // rejects the whole list.
    const auto card = parse_card_number(text.substr(0, comma));
    if (!card) return std::nullopt;
    // Keeps first-seen order: "2,5,2" gives {2, 5}.
    if (std::find(cards.begin(), cards.end(), *card) == cards.end()) cards.push_back(*card);
    if (comma == std::string_view::npos) return cards;
    text.remove_prefix(comma + 1);
  }
}

HostedCards hosted_cards(const char* list) {
  // An unset variable is not a mistake, so the default comes with an empty complaint.
  if (list == nullptr) return {{0, 1}, ""};
  if (auto cards = parse_card_list(list)) return {*cards, ""};
  return {{0, 1},
          std::string("simulated QL60258 driver: ") + kCardListVariable + "='" + list +
              "' is not a list of card numbers from 0 to " + std::to_string(kHighestCardNo) +
              " such as 0,1; simulating cards 0 and 1"};
}

std::vector<CardNo> card_numbers_from_environment() {
  // Read once at start-up, before any thread of the library exists.
  HostedCards hosted =
      hosted_cards(std::getenv(kCardListVariable));  // NOLINT(concurrency-mt-unsafe)
  if (!hosted.complaint.empty()) std::fprintf(stderr, "%s\n", hosted.complaint.c_str());
  return std::move(hosted.cards);
}

}  // namespace ql::sim

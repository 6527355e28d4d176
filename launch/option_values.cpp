/*
 * Reads the driver options' values one at a time and then checks them together. It covers strict
 * decimal numbers, card numbers, the comma list of simulated cards, a routine-and-status fault,
 * and the rules tying fault and defect options to --simulate.
 */
#include "launch/option_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <string>

namespace ql::launch {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not a digit, so the ptr check refuses trailing
  // text such as "5x". Empty text is refused too, and a value too large for a long long fails
  // through ec.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<CardNo> card_number(std::string_view text) {
  const auto number = whole_number(text);
  if (!number || *number < 0 || *number > kHighestCardNo) return std::nullopt;
  return static_cast<CardNo>(*number);
}

Result<std::vector<CardNo>> parse_simulated_cards(std::string_view list) {
  // The set sorts and drops repeats, so "5, 2,5" yields {2, 5}.
  std::set<CardNo> cards;
  // Only a wholly blank list means no cards. An empty item inside a list, as in "2,", fails as not
  // a card number.
  if (trimmed(list).empty()) return std::vector<CardNo>{};
  while (true) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto number = card_number(trimmed(item));
    if (!number) {
      return Failure{"--simulate: '" + std::string(item) + "' is not a card number from 0 to " +
                     std::to_string(kHighestCardNo)};
    }
    cards.insert(static_cast<CardNo>(*number));
    if (comma == std::string_view::npos) break;
    // The next item starts just after the comma.
    list.remove_prefix(comma + 1);
  }
  return std::vector<CardNo>(cards.begin(), cards.end());
}

Result<SimulatedFault> parse_simulated_fault(std::string_view text) {
  // The status follows the last colon, so the routine part keeps any earlier colon. Without a
  // colon the whole text is the routine, and the status check below then fails.
  const auto colon = text.rfind(':');
  const std::string routine(text.substr(0, colon));
  if (std::find(kRoutineNames.begin(), kRoutineNames.end(), routine) == kRoutineNames.end()) {
    return Failure{"--sim-fail: '" + routine +
                   "' is not a driver routine (for example QL60258_config_set)"};
  }
  const auto status =
      colon == std::string_view::npos ? std::nullopt : whole_number(text.substr(colon + 1));
  // A status outside the signed 32-bit range is refused before the cast.
  if (!status || *status < INT32_MIN || *status > INT32_MAX) {
    return Failure{"--sim-fail: '" + std::string(text) + "' needs a status, as in " + routine +
                   ":3"};
  }
  return SimulatedFault{routine, static_cast<Status32>(*status)};
}

Result<DriverOptions> checked_simulation_options(DriverOptions options) {
  if (!options.simulate) {
    if (!options.faults.empty()) {
      return Failure{"--sim-fail works on simulated cards only: add --simulate"};
    }
    if (!options.defects.empty()) {
      return Failure{"--sim-defect works on simulated cards only: add --simulate"};
    }
    return options;
  }
  const auto& cards = options.simulated_cards;
  for (const SimulatedDefect& defect : options.defects) {
    // A defect names a card, so it must be among the parsed simulated cards; a fault names a
    // routine and needs no such check.
    if (std::find(cards.begin(), cards.end(), defect.card) == cards.end()) {
      return Failure{"--sim-defect: card " + std::to_string(defect.card) +
                     " is not one of the simulated cards (see --simulate)"};
    }
  }
  return options;
}

}  // namespace ql::launch

#include "launch/option_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

namespace ql::launch {

namespace {

constexpr int kHighestCardNo = 47;

std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::vector<CardNo>> parse_simulated_cards(std::string_view list,
                                                         std::string& error) {
  std::set<CardNo> cards;
  if (trimmed(list).empty()) return std::vector<CardNo>{};
  while (true) {
    const auto comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto number = whole_number(trimmed(item));
    if (!number || *number < 0 || *number > kHighestCardNo) {
      error = "--simulate: '" + std::string(item) + "' is not a card number from 0 to 47";
      return std::nullopt;
    }
    cards.insert(static_cast<CardNo>(*number));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::vector<CardNo>(cards.begin(), cards.end());
}

std::optional<SimulatedFault> parse_simulated_fault(std::string_view text, std::string& error) {
  const auto colon = text.rfind(':');
  const std::string routine(text.substr(0, colon));
  if (std::find(kRoutineNames.begin(), kRoutineNames.end(), routine) == kRoutineNames.end()) {
    error =
        "--sim-fail: '" + routine + "' is not a driver routine (for example QL60258_config_set)";
    return std::nullopt;
  }
  const auto status =
      colon == std::string_view::npos ? std::nullopt : whole_number(text.substr(colon + 1));
  if (!status || *status < INT32_MIN || *status > INT32_MAX) {
    error = "--sim-fail: '" + std::string(text) + "' needs a status, as in " + routine + ":3";
    return std::nullopt;
  }
  return SimulatedFault{routine, static_cast<Status32>(*status)};
}

std::string check_simulation_options(const DriverOptions& options) {
  if (!options.simulate) {
    if (!options.faults.empty()) return "--sim-fail works on simulated cards only: add --simulate";
    if (!options.defects.empty()) {
      return "--sim-defect works on simulated cards only: add --simulate";
    }
    return {};
  }
  const auto& cards = options.simulated_cards;
  for (const SimulatedDefect& defect : options.defects) {
    if (std::find(cards.begin(), cards.end(), defect.card) == cards.end()) {
      return "--sim-defect: card " + std::to_string(defect.card) +
             " is not one of the simulated cards (see --simulate)";
    }
  }
  return {};
}

}  // namespace ql::launch

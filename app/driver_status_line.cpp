/*
 * Builds the status line: the card numbers joined with ", " in the given order, so {0, 1} gives
 * "Simulated cards: 0, 1 (no hardware is driven)", or else "Driver: " and the library path.
 */
#include "app/driver_status_line.h"

namespace ql::app {

std::string simulated_cards_line(const std::vector<CardNo>& cards) {
  std::string numbers;
  for (const CardNo card : cards) {
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(card);
  }
  if (numbers.empty()) numbers = "none";
  return "Simulated cards: " + numbers + " (no hardware is driven)";
}

std::string driver_library_line(std::string_view full_path) {
  return "Driver: " + std::string(full_path);
}

}  // namespace ql::app

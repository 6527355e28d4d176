// The one line that says what the panel drives, so that nobody takes a simulated card for a real
// one: shown in the main window's status strip and printed to stderr at start-up.
//
//   Simulated cards: 0, 1 (no hardware is driven)
//   Driver: /usr/lib/x86_64-linux-gnu/libQL60258.so
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/card_driver.h"

namespace ql::app {

// Simulated cards at these card numbers, in the order given ("none" for an empty list).
std::string simulated_cards_line(const std::vector<CardNo>& cards);

// The driver library loaded, by its full path.
std::string driver_library_line(std::string_view full_path);

// What a screen reader is told the status strip is, beside its text.
inline constexpr std::string_view kDriverLineDescription =
    "Which driver the panel runs on: simulated cards, or the full path of the driver library "
    "loaded";

}  // namespace ql::app

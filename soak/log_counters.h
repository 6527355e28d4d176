// What a session log says about the interrupt counters. The log sums each card's DIO and TC
// counters up once a second in a row whose old value is where the previous row of that counter
// left off and whose new value is the counter then; so when the writer loses no row, each
// counter's rows form an unbroken chain from 0 up to the counter's value at the last summary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/card_driver.h"

namespace ql::soak {

struct LoggedCounter {
  CardNo card = 0;
  std::string event;  // "dio_irq" or "tc_irq"
  std::uint64_t rows = 0;
  std::int64_t last = 0;     // the new value of the last row
  std::uint64_t breaks = 0;  // rows whose old value is not the previous row's new value
};

// The counter rows of the last session in `text` (a "start" row begins a new one, as appending to
// the same file does), one entry per card and counter that has rows; nothing when the text is not
// CSV or a counter row holds something other than numbers.
std::optional<std::vector<LoggedCounter>> logged_counters(std::string_view text);

// The same for a file; nothing when it cannot be read or is not CSV.
std::optional<std::vector<LoggedCounter>> logged_counters_in(const std::filesystem::path& file);

// The rows of `counters` for `card` and `event`, or an entry with no rows.
LoggedCounter counter_of(const std::vector<LoggedCounter>& counters, CardNo card,
                         std::string_view event);

}  // namespace ql::soak

/*
 * Parses a session log's CSV and tracks, per card and interrupt event, the chain of old and new
 * counter values, counting rows and breaks; a start row discards all earlier counters, and the
 * file form only reads the text first.
 */
#include "soak/log_counters.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "session_log/csv_reader.h"

namespace ql::soak {

namespace {

// The columns of a row (session_log/log_row.h).
constexpr std::size_t kCard = 1;
constexpr std::size_t kEvent = 2;
constexpr std::size_t kOld = 4;
constexpr std::size_t kNew = 5;

std::optional<std::int64_t> number(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects empty text, trailing characters and values beyond int64, so "12x" gives nothing rather
  // than 12.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<LoggedCounter>> logged_counters(std::string_view text) {
  const std::optional<std::vector<session_log::CsvRecord>> records = session_log::parse_csv(text);
  if (!records) return std::nullopt;
  std::vector<LoggedCounter> counters;
  for (const session_log::CsvRecord& record : *records) {
    // Rows too short to hold a new value are skipped, not treated as an error.
    if (record.size() <= kNew) continue;
    const std::string& event = record[kEvent];
    if (event == "start") {
      counters.clear();
      continue;
    }
    if (event != "dio_irq" && event != "tc_irq") continue;
    const std::optional<std::int64_t> card = number(record[kCard]);
    const std::optional<std::int64_t> old_value = number(record[kOld]);
    const std::optional<std::int64_t> new_value = number(record[kNew]);
    // A counter row with a non-numeric card or value fails the whole parse.
    if (!card || !old_value || !new_value) return std::nullopt;
    LoggedCounter* counter = nullptr;
    for (LoggedCounter& known : counters) {
      if (known.card == *card && known.event == event) counter = &known;
    }
    if (counter == nullptr) {
      counter =
          &counters.emplace_back(LoggedCounter{.card = static_cast<CardNo>(*card), .event = event});
    }
    // last starts at 0, so the first row breaks unless its old value is 0; rows 0→40 then 45→90
    // give one break and last 90.
    if (*old_value != counter->last) ++counter->breaks;
    counter->last = *new_value;
    ++counter->rows;
  }
  return counters;
}

std::optional<std::vector<LoggedCounter>> logged_counters_in(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // bad() flags a read error; reaching the end of the file alone is not one.
  if (in.bad()) return std::nullopt;
  return logged_counters(text);
}

LoggedCounter counter_of(const std::vector<LoggedCounter>& counters, CardNo card,
                         std::string_view event) {
  for (const LoggedCounter& counter : counters) {
    if (counter.card == card && counter.event == event) return counter;
  }
  return LoggedCounter{.card = card, .event = std::string(event)};
}

}  // namespace ql::soak

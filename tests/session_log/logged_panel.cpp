/*
 * Opens the session log of a LoggedPanel and reads its rows back. The log goes either to a
 * MemoryRowSink over `store` or to a file. rows() drains the log before it parses each stored line
 * as one CSV record of seven fields, so every row pushed so far is included. rows(event) and
 * take_rows() both filter that result, and take_rows() keeps a count in `taken_` between calls.
 */
#include "tests/session_log/logged_panel.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/session_log/csv_reader.h"

namespace ql::test {

// kTestStart plus `ms`, shown at kTestOffset: stamp(1200) is 04:41:13.200 UTC, that is
// "2026-12-13T05:41:13.200+01:00".
std::string stamp(std::int64_t ms) {
  return session_log::iso8601_timestamp(kTestStart + std::chrono::milliseconds{ms}, kTestOffset);
}

void PrintTo(const LogLine& line, std::ostream* out) {
  *out << '{' << line.time << " | " << line.card << " | " << line.event << " | " << line.item
       << " | " << line.old_value << " | " << line.new_value << " | " << line.detail << '}';
}

LoggedPanel::LoggedPanel(std::vector<CardNo> card_numbers)
    : LoggedPanel(std::move(card_numbers), nullptr) {}

// A file-backed panel always uses cards 0 and 1.
LoggedPanel::LoggedPanel(const std::filesystem::path& file) : LoggedPanel({0, 1}, &file) {}

// Members are built in the header's declaration order (cards, log_clock, store, log, assembly), so
// open_log can use them all and the assembly gets the log's driver.
LoggedPanel::LoggedPanel(std::vector<CardNo> card_numbers, const std::filesystem::path* file)
    : cards(std::move(card_numbers)),
      log(open_log(file)),
      assembly(window_clock, messages, log->driver()) {}

std::unique_ptr<session_log::SessionLog> LoggedPanel::open_log(const std::filesystem::path* file) {
  const session_log::StartInfo start{"ql60258-panel", "test", "simulated cards"};
  // With a file, rows go to disk and `store` never fills, so rows() returns nothing.
  auto opened = file != nullptr
                    ? session_log::SessionLog::open(*file, cards.driver, start, log_clock)
                    : session_log::SessionLog::over(std::make_unique<MemoryRowSink>(store),
                                                    cards.driver, start, log_clock);
  // A test that cannot open its log stops here (the value of a failed result throws).
  if (!opened) ADD_FAILURE() << opened.error().message;
  return std::move(opened).value();
}

std::vector<LogLine> LoggedPanel::rows() {
  // The writer works on its own thread; without the drain, rows already pushed could still be
  // missing from the store.
  log->drain();
  std::vector<LogLine> lines;
  for (const std::string& text : store->lines()) {
    const auto records = parse_csv(text);
    EXPECT_TRUE(records && records->size() == 1 && records->front().size() == 7)
        << "not one CSV record of seven fields: " << text;
    // A malformed line has already failed the test above; it is left out so the rest still
    // compare.
    if (!records || records->size() != 1 || records->front().size() != 7) continue;
    const CsvRecord& f = records->front();
    lines.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return lines;
}

std::vector<LogLine> LoggedPanel::rows(std::string_view event) {
  std::vector<LogLine> lines = rows();
  std::erase_if(lines, [&](const LogLine& line) { return line.event != event; });
  return lines;
}

std::vector<LogLine> LoggedPanel::take_rows() {
  std::vector<LogLine> lines = rows();
  // Assumes `taken_` is at most the current row count. With 3 rows taken and 5 now, this returns
  // rows 3 and 4 and sets `taken_` to 5.
  std::vector<LogLine> fresh(lines.begin() + static_cast<std::ptrdiff_t>(taken_), lines.end());
  taken_ = lines.size();
  return fresh;
}

}  // namespace ql::test

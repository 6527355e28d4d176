// The soak's reading of a session log's interrupt rows: each card's DIO and TC rows as the log
// writes them, chained from 0 to the last summary, with a lost row showing as a break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "session_log/log_row.h"
#include "soak/log_counters.h"
#include "tests/support/temp_directory.h"

namespace ql::soak {
namespace {

using namespace std::chrono_literals;

// A fixed midnight plus `second` seconds, so rows made in order carry increasing times.
session_log::WallTime at(int second) {
  return session_log::WallTime{std::chrono::sys_days{std::chrono::year{2026} / 12 / 13}} +
         std::chrono::seconds(second);
}

// A log text as the session log writes it: header, start row, then `rows`.
class LogText {
 public:
  // The header ends with CRLF, like every row the tests append.
  LogText() {
    text_ = std::string(session_log::kHeader) + "\r\n";
    start();
  }
  LogText& start() {
    return add({.time = at(0),
                .event = "start",
                .new_value = "ql60258-soak 1.0.0",
                .detail = "driver: simulated cards 0, 1"});
  }
  // Each counter row takes the next second; its detail holds quotes and a comma, so the reader
  // must cope with a quoted CSV field.
  LogText& counter(int card, const char* event, std::int64_t from, std::int64_t to) {
    return add({.time = at(++second_),
                .card = std::to_string(card),
                .event = event,
                .item = std::string(event) + "_count",
                .old_value = std::to_string(from),
                .new_value = std::to_string(to),
                .detail = "+" + std::to_string(to - from) + " in 1.0 s (\"fast\", really)"});
  }
  LogText& add(const session_log::LogRow& row) {
    text_ += session_log::csv_line(row, 60min);
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int second_ = 0;
};

// What the reading says of one counter's rows.
struct Chain {
  // rows is the number of rows seen for the counter, last is its newest value, and breaks counts
  // the rows whose old value did not continue the chain.
  std::uint64_t rows = 0;
  std::int64_t last = 0;
  std::uint64_t breaks = 0;
  bool operator==(const Chain&) const = default;
};
// Lets gtest print a Chain when a comparison fails.
void PrintTo(const Chain& chain, std::ostream* out) {
  *out << chain.rows << " rows up to " << chain.last << ", " << chain.breaks << " breaks";
}
// Reduces a counter to the three fields the tests compare; a counter with no rows reads as all
// zeros, as card 1's dio_irq shows.
Chain chain_of(const std::vector<LoggedCounter>& counters, CardNo card, std::string_view event) {
  const LoggedCounter counter = counter_of(counters, card, event);
  return {counter.rows, counter.last, counter.breaks};
}

// Rows of other cards and events, and an output row, sit between a counter's rows without breaking
// its chain: card 0's tc_irq goes from 0 to 25000 and then to 51000.
TEST(LoggedCounters, FollowEachCardsCountersThroughTheirRows) {
  LogText log;
  log.counter(0, "tc_irq", 0, 25000)
      .counter(0, "dio_irq", 0, 4)
      .counter(1, "tc_irq", 0, 15)
      .add({.time = at(4), .card = "0", .event = "output", .item = "OUT 03", .new_value = "1"})
      .counter(0, "tc_irq", 25000, 51000)
      .counter(0, "dio_irq", 4, 8);

  const auto counters = logged_counters(log.text());
  ASSERT_TRUE(counters);
  EXPECT_EQ(chain_of(*counters, 0, "tc_irq"), (Chain{2, 51000, 0}));
  EXPECT_EQ(chain_of(*counters, 0, "dio_irq"), (Chain{2, 8, 0}));
  EXPECT_EQ(chain_of(*counters, 1, "tc_irq"), (Chain{1, 15, 0}));
  EXPECT_EQ(chain_of(*counters, 1, "dio_irq"), (Chain{0, 0, 0}));
}

TEST(LoggedCounters, ALostRowIsABreakAndAStartRowBeginsAnew) {
  struct Case {
    const char* what;
    LogText log;
    Chain tc0;
  };
  // A row starting at 150 after one that ended at 100 is a break, and so is a first row that does
  // not start from 0; a start row resets the chain, so the row from 0 after it counts as the
  // first, with no break.
  const Case cases[] = {
      {"a row lost in the middle",
       LogText()
           .counter(0, "tc_irq", 0, 100)
           .counter(0, "tc_irq", 150, 200)
           .counter(0, "tc_irq", 200, 260),
       {3, 260, 1}},
      {"the first row lost", LogText().counter(0, "tc_irq", 3, 7), {1, 7, 1}},
      {"a second session appended to the file",
       LogText().counter(0, "tc_irq", 0, 900).start().counter(0, "tc_irq", 0, 40),
       {1, 40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto counters = logged_counters(c.log.text());
    ASSERT_TRUE(counters);
    EXPECT_EQ(chain_of(*counters, 0, "tc_irq"), c.tc0);
  }
}

TEST(LoggedCounters, AreNothingWhenTheLogCannotBeRead) {
  LogText log;
  log.counter(0, "tc_irq", 0, 5);
  // Dropping the last nine characters cuts into the final row's detail and its line end.
  const std::string cut = log.text().substr(0, log.text().size() - 9);
  EXPECT_FALSE(logged_counters(cut)) << "a log cut off inside its last row";
  std::string garbled = LogText().text();
  // The new value is the word lots; one unreadable counter makes the whole reading fail.
  garbled += "2026-12-13T01:00:01.000+01:00,0,tc_irq,tc_irq_count,0,lots,+5\r\n";
  EXPECT_FALSE(logged_counters(garbled)) << "a counter that is not a number";
  EXPECT_FALSE(logged_counters_in("/nonexistent/folder/session.csv"));
}

TEST(LoggedCounters, ReadFromAFile) {
  const test::TempDirectory folder;
  const std::filesystem::path file = folder.path() / "session.csv";
  LogText log;
  log.counter(0, "tc_irq", 0, 7);
  // Binary mode writes the CRLF line ends unchanged.
  std::ofstream(file, std::ios::binary) << log.text();

  const auto counters = logged_counters_in(file);
  ASSERT_TRUE(counters);
  EXPECT_EQ(chain_of(*counters, 0, "tc_irq"), (Chain{1, 7, 0}));
}

}  // namespace
}  // namespace ql::soak

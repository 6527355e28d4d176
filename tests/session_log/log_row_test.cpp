// The CSV form of the log's rows: quoting as RFC 4180 has it, text kept valid UTF-8, and the
// timestamp as ISO 8601 local time with milliseconds and the offset from UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "session_log/log_row.h"
#include "tests/session_log/csv_reader.h"
#include "tests/support/row_names.h"

namespace ql::session_log {
namespace {

using namespace std::chrono_literals;

// A text given to csv_field and the exact field it must come back as.
struct FieldCase {
  std::string text;
  std::string field;
};

// Test names and printed values spell out the input text, which may hold quotes, control
// characters or invalid bytes.
std::string row_label(const FieldCase& c) {
  return test::spelled(c.text);
}
void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << row_label(c);
}

// Quoting comes only from a comma, a quote, LF or CR, and inner quotes are doubled. Spaces, '#'
// and an empty text stay bare. Each byte of an invalid UTF-8 sequence becomes its own U+FFFD, so
// the overlong pair gives two, the surrogate three and the truncated ending two.
const FieldCase kFieldCases[] = {
    {"", ""},
    {"IN 23", "IN 23"},
    {"driver: simulated cards 0, 1", "\"driver: simulated cards 0, 1\""},
    {"say \"hi\"", "\"say \"\"hi\"\"\""},
    {"two\nlines", "\"two\nlines\""},
    {"cr\r", "\"cr\r\""},
    {"QL60258 Error   (Code# 3)", "QL60258 Error   (Code# 3)"},
    {"1 \xC2\xB5s", "1 \xC2\xB5s"},                            // µ stays
    {"\xF0\x9F\x92\x80", "\xF0\x9F\x92\x80"},                  // a four-byte character stays
    {"/tmp/\xFF.csv", "/tmp/\xEF\xBF\xBD.csv"},                // a stray byte becomes U+FFFD
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '/'
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD"},            // a character cut short
};

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, IsQuotedOnlyWhenItMustBeAndAlwaysUtf8) {
  EXPECT_EQ(csv_field(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(LogRow, CsvField, ::testing::ValuesIn(kFieldCases), test::RowLabel{});

struct StampCase {
  const char* description;
  WallTime time;
  std::chrono::minutes offset;
  std::string text;
};

std::string row_label(const StampCase& c) {
  return test::row_name(c.description);
}
void PrintTo(const StampCase& c, std::ostream* out) {
  *out << row_label(c);
}

// Midnight UTC, the start of 13 December 2026.
constexpr std::chrono::sys_days kDay = std::chrono::year{2026} / 12 / 13;

// UTC plus the offset, carried across days: 04:00 minus 5:30 is 22:30 the day before, 23:30 plus
// 5:45 is 05:15 the day after, and 23:59:59.999 on 31 December plus 2 h is 01:59:59.999 in the
// next year. Milliseconds always take three digits (".007").
const StampCase kStampCases[] = {
    {"an hour east", kDay + 4h + 41min + 12s + 345ms, 60min, "2026-12-13T05:41:12.345+01:00"},
    {"utc", kDay + 4h + 41min + 12s + 345ms, 0min, "2026-12-13T04:41:12.345+00:00"},
    {"west with half an hour", kDay + 4h, -330min, "2026-12-12T22:30:00.000-05:30"},
    {"east with three quarters", kDay + 23h + 30min, 345min, "2026-12-14T05:15:00.000+05:45"},
    {"a few milliseconds", kDay + 7ms, 60min, "2026-12-13T01:00:00.007+01:00"},
    {"new year",
     std::chrono::sys_days{std::chrono::year{2026} / 12 / 31} + 23h + 59min + 59s + 999ms, 120min,
     "2027-01-01T01:59:59.999+02:00"},
};

class Timestamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(Timestamp, IsLocalTimeWithMillisecondsAndTheOffset) {
  EXPECT_EQ(iso8601_timestamp(GetParam().time, GetParam().offset), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(LogRow, Timestamp, ::testing::ValuesIn(kStampCases), test::RowLabel{});

// The empty old value leaves two adjacent commas. Only the detail, which has a comma and quotes,
// gets quoted.
TEST(LogRow, IsOneCsvRecordOfSevenFieldsEndedByCrLf) {
  const LogRow row{.time = kDay + 4h + 41min + 12s + 345ms,
                   .card = "1",
                   .event = "error",
                   .item = "QL60258_point_read",
                   .old_value = "",
                   .new_value = "7",
                   .detail = "QL60258 Error   (Code# 7); 3 more, \"quoted\""};
  const std::string line = csv_line(row, 60min);
  EXPECT_EQ(line,
            "2026-12-13T05:41:12.345+01:00,1,error,QL60258_point_read,,7,"
            "\"QL60258 Error   (Code# 7); 3 more, \"\"quoted\"\"\"\r\n");
  // Parsing the line back must give one record whose seven fields equal the row's, quotes
  // restored.
  const auto records = test::parse_csv(line);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->front(),
            (test::CsvRecord{"2026-12-13T05:41:12.345+01:00", "1", "error", "QL60258_point_read",
                             "", "7", "QL60258 Error   (Code# 7); 3 more, \"quoted\""}));
}

// kHeader carries no line end of its own, so one is added before it parses as a single record.
TEST(LogRow, TheHeaderNamesTheSevenColumns) {
  const auto records = test::parse_csv(std::string(kHeader) + "\r\n");
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->front(), (test::CsvRecord{"timestamp", "card", "event", "point or register",
                                               "old value", "new value", "detail"}));
}

}  // namespace
}  // namespace ql::session_log

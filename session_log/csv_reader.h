// Reads a session log back the way RFC 4180 describes CSV, as a spreadsheet would see it: for the
// checks that read what the log wrote (the tests, the soak's count of the interrupt rows).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::session_log {

using CsvRecord = std::vector<std::string>;

// The records of a CSV text whose lines end with CR LF (a bare LF is taken too). Empty when the
// text is not CSV: a quote inside an unquoted field, text after a closing quote, an unclosed
// quote, or a text that does not end with a line end.
inline std::optional<std::vector<CsvRecord>> parse_csv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    // One field.
    field.clear();
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        if (text[i] == '"') return std::nullopt;
        field += text[i++];
      }
    }
    record.push_back(field);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == ',') {
      ++i;
      continue;
    }
    if (text.substr(i, 2) == "\r\n") {
      i += 2;
    } else if (text[i] == '\n') {
      ++i;
    } else {
      return std::nullopt;
    }
    records.push_back(std::move(record));
    record.clear();
  }
  return records;
}

}  // namespace ql::session_log

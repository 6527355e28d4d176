// One row of the session log and its CSV form.
//
// The file is CSV as RFC 4180 describes it, in UTF-8: one header row, then one row per event, each
// ended by CR LF. A field that holds a comma, a double quote, CR or LF is put in double quotes,
// with its double quotes doubled; bytes that are not UTF-8 become U+FFFD, so that the file stays
// valid UTF-8 whatever a path or a driver hands in.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "session_log/log_clock.h"

namespace ql::session_log {

// The header row, without its line end.
inline constexpr std::string_view kHeader =
    "timestamp,card,event,point or register,old value,new value,detail";

struct LogRow {
  WallTime time;
  std::string card;  // the card number, empty for rows about the program
  std::string event;
  std::string item;  // the point or register
  std::string old_value;
  std::string new_value;
  std::string detail;
};

// A field as RFC 4180 writes it.
std::string csv_field(std::string_view text);

// The whole row with its CR LF, the time written as local time with `utc_offset`.
std::string csv_line(const LogRow& row, std::chrono::minutes utc_offset);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace ql::session_log

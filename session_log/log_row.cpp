/*
 * Turns a LogRow into one CSV line. Each text field is first repaired to valid UTF-8 and then
 * quoted only if it needs to be. The fields follow the timestamp in the header's column order.
 */
#include "session_log/log_row.h"

#include "base/utf8.h"

namespace ql::session_log {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    // A zero length is taken as an invalid start. Only that one byte becomes U+FFFD, and scanning
    // resumes at the next byte, so a valid sequence right after a bad byte is kept.
    if (length == 0) {
      out += kReplacement;
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string csv_field(std::string_view text) {
  const std::string valid = valid_utf8(text);
  // The test runs on the repaired text. Text like a,b comes out as "a,b", and say "x" comes out as
  // "say ""x""".
  if (valid.find_first_of(",\"\r\n") == std::string::npos) return valid;
  std::string quoted = "\"";
  for (const char c : valid) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csv_line(const LogRow& row, std::chrono::minutes utc_offset) {
  std::string line = iso8601_timestamp(row.time, utc_offset);
  // This order must match kHeader after the timestamp column, or values land under the wrong
  // headings.
  for (const std::string* field :
       {&row.card, &row.event, &row.item, &row.old_value, &row.new_value, &row.detail}) {
    line += ',';
    line += csv_field(*field);
  }
  line += "\r\n";
  return line;
}

}  // namespace ql::session_log

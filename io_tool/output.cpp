/*
 * Builds JSON objects as text, member by member, and writes result and note lines through sinks.
 * Output chooses the plain text or the object for each result, and stops writing results once one
 * write has failed; notes go out regardless.
 */
#include "io_tool/output.h"

#include <cmath>

#include "base/program_name.h"

namespace ql::io {

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void Json::key(std::string_view key) {
  // A comma goes before every member but the first.
  if (!members_.empty()) members_ += ',';
  members_ += json_string(key) + ":";
}

Json& Json::add(std::string_view key, std::string_view text) {
  this->key(key);
  members_ += json_string(text);
  return *this;
}

Json& Json::add(std::string_view key, std::int64_t number) {
  this->key(key);
  members_ += std::to_string(number);
  return *this;
}

Json& Json::add(std::string_view key, bool flag) {
  this->key(key);
  members_ += flag ? "true" : "false";
  return *this;
}

Json& Json::add_fixed(std::string_view key, double number) {
  this->key(key);
  // JSON has no NaN or infinity, so those become null.
  if (!std::isfinite(number)) {
    members_ += "null";
    return *this;
  }
  char text[64];
  // Always six decimals, e.g. 1.5 becomes 1.500000.
  std::snprintf(text, sizeof text, "%.6f", number);
  members_ += text;
  return *this;
}

Json& Json::add(std::string_view key, const std::vector<std::string>& texts) {
  this->key(key);
  members_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) members_ += ',';
    members_ += json_string(texts[i]);
  }
  members_ += ']';
  return *this;
}

Json& Json::add(std::string_view key, const std::vector<int>& numbers) {
  this->key(key);
  members_ += '[';
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) members_ += ',';
    members_ += std::to_string(numbers[i]);
  }
  members_ += ']';
  return *this;
}

bool FileSink::write_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  // False when the flush fails or the stream's error flag is set; the flag stays set, so every
  // later line also reports failure.
  return std::fflush(file_) == 0 && std::ferror(file_) == 0;
}

void Output::result(std::string_view plain, const Json& object) {
  // Once one result has failed, every later one is dropped without trying.
  if (broken_) return;
  const std::string line = json_ ? object.text() : std::string(plain);
  if (!results_.write_line(line)) broken_ = true;
}

void Output::note(std::string_view text) {
  // A failed note is ignored and does not mark the output broken.
  notes_.write_line(diagnostic(kIoToolProgramName, text));
}

}  // namespace ql::io

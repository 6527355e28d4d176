// What the io tool writes: each result as a line of plain text, or with --json as one JSON object
// on a line of its own; notes and errors go to stderr as plain text in either case.
//
//   Json line;
//   line.add("point", "IN 23").add("value", 1);
//   out.result("IN 23=1", line);    // plain: IN 23=1    json: {"point":"IN 23","value":1}
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ql::io {

// One JSON object, its members in the order added. Texts are escaped as JSON requires.
class Json {
 public:
  Json& add(std::string_view key, std::string_view text);
  Json& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
  Json& add(std::string_view key, std::int64_t number);
  Json& add(std::string_view key, int number) { return add(key, std::int64_t{number}); }
  Json& add(std::string_view key, std::uint32_t number) { return add(key, std::int64_t{number}); }
  Json& add(std::string_view key, bool flag);
  // A number with six decimals (seconds, rates).
  Json& add_fixed(std::string_view key, double number);
  Json& add(std::string_view key, const std::vector<std::string>& texts);
  Json& add(std::string_view key, const std::vector<int>& numbers);

  std::string text() const { return "{" + members_ + "}"; }

 private:
  void key(std::string_view key);
  std::string members_;
};

std::string json_string(std::string_view text);

// Where lines go: stdout and stderr in the program, memory in tests.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // `line` comes without a line end; false when it could not be written (a closed pipe).
  virtual bool write_line(std::string_view line) = 0;
};

// Writes to a stdio stream and flushes each line, so that a script reading a pipe sees each
// result as it comes.
class FileSink final : public LineSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool write_line(std::string_view line) override;

 private:
  std::FILE* file_;
};

class Output {
 public:
  Output(LineSink& results, LineSink& notes, bool json)
      : results_(results), notes_(notes), json_(json) {}

  bool json() const { return json_; }

  // A result: `plain` without --json, else the object.
  void result(std::string_view plain, const Json& object);
  // A line of stderr, starting with the program's name.
  void note(std::string_view text);

  // Whether a result could not be written (the reader has gone): the command stops.
  bool broken() const { return broken_; }

 private:
  LineSink& results_;
  LineSink& notes_;
  bool json_;
  bool broken_ = false;
};

}  // namespace ql::io

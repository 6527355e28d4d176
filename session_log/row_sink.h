// Where the rows of the session log go: the log file in the program, a store in memory (or one
// that refuses) in tests.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ql::session_log {

// Why a write failed: a whole sentence for stderr ("cannot write the session log "/x/y.csv": No
// space left on device") and the bare reason for a narrow display ("No space left on device").
struct WriteFailure {
  std::string message;
  std::string reason;
};
// Empty when the write worked.
using WriteError = std::optional<WriteFailure>;

class RowSink {
 public:
  virtual ~RowSink() = default;
  // Appends one whole line, its line end included.
  virtual WriteError append(std::string_view line) = 0;
  // Called whenever the writer has caught up with the rows it was given.
  virtual WriteError settle() { return std::nullopt; }
};

// The log file. It is opened for appending and never truncated: a file that exists keeps what it
// holds and the new rows go after it. Each row reaches the system with one write of its own, so a
// program that stops loses no row it has written, and settle() syncs the file to the disk, so a
// machine that stops loses none either.
class FileRowSink final : public RowSink {
 public:
  // Creates the file, or opens the one there; an empty file gets `header` (a whole line) first.
  // A file whose last row was cut short (by a full disk, say) gets a line end first, so that the
  // next row starts on a line of its own. A failure names the file and the system's reason.
  static Result<std::unique_ptr<FileRowSink>, WriteFailure> open(const std::filesystem::path& path,
                                                                 std::string_view header);
  ~FileRowSink() override;
  FileRowSink(const FileRowSink&) = delete;
  FileRowSink& operator=(const FileRowSink&) = delete;

  WriteError append(std::string_view line) override;
  WriteError settle() override;

 private:
  FileRowSink(int descriptor, std::filesystem::path path)
      : descriptor_(descriptor), path_(std::move(path)) {}
  WriteFailure failure(std::string_view doing, int error) const;

  int descriptor_;
  std::filesystem::path path_;
};

}  // namespace ql::session_log

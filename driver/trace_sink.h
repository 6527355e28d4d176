// Destinations for the lines of the driver call trace (call_trace.h).
//
// The interrupt routine's thread and the user interface's thread both write, so every sink takes
// whole lines atomically: lines never interleave character by character.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace ql {

// Why a sink stopped: a whole sentence for stderr ("cannot write the trace file "/x/calls.txt":
// No space left on device") and the bare reason for a narrow display ("No space left on device").
struct TraceFailure {
  std::string message;
  std::string reason;
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // `line` comes without a line end. Safe to call from several threads at once.
  virtual void write_line(std::string_view line) = 0;
  // Set once a line could not be written; the sink then writes no more (a trace with a line
  // missing in the middle would pass for a complete one). Safe from any thread.
  virtual std::optional<TraceFailure> failure() const { return std::nullopt; }
};

// Writes the trace to a file, one line each, flushed as written so that the file is complete
// up to the last call even if the program ends abruptly. The first line that does not reach the
// file (a full disk, an I/O error) stops it: failure() then says why.
class FileTraceSink final : public TraceSink {
 public:
  // Creates or truncates `path`. A failure names the path and the system's reason.
  static Result<std::unique_ptr<FileTraceSink>> open(const std::filesystem::path& path);

  void write_line(std::string_view line) override;
  std::optional<TraceFailure> failure() const override;

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  FileTraceSink(std::FILE* file, std::filesystem::path path)
      : path_(std::move(path)), file_(file) {}

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::unique_ptr<std::FILE, CloseFile> file_;
  std::optional<TraceFailure> failure_;  // under mutex_
  std::atomic<bool> failed_{false};      // failure_ is set; read without the lock
};

// Keeps the trace in memory; the window tests read it back to see which calls reached the cards.
class MemoryTraceSink final : public TraceSink {
 public:
  void write_line(std::string_view line) override;

  std::vector<std::string> lines() const;
  // Returns the lines written so far and forgets them.
  std::vector<std::string> take();
  void clear();
  std::size_t size() const;

  // The lines, in order, of the calls whose routine name starts with `routine_prefix`
  // ("QL60258_point_" matches point_read and point_set); an "irq: " mark does not count as part
  // of the name.
  std::vector<std::string> lines_for(std::string_view routine_prefix) const;
  std::size_t count_for(std::string_view routine_prefix) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace ql

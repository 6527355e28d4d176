/*
 * Implements the two trace sinks: a file sink that writes and flushes each line under a mutex, and
 * an in-memory sink that keeps the lines in a vector. On the file sink's first failed write, the
 * failure is recorded under the lock and then an atomic flag is raised; every later line is
 * dropped. failure() reads that flag first, so a healthy sink never takes the lock there. The
 * memory sink's readers copy the lines or filter them through is_call_to, each holding the same
 * mutex as the writers.
 */
#include "driver/trace_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include "driver/trace_line.h"

namespace ql {

Result<std::unique_ptr<FileTraceSink>> FileTraceSink::open(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    // Saved at once, because building the message below may change errno.
    const int error = errno;
    return Failure{"cannot open the trace file \"" + path.string() +
                   "\" for writing: " + std::strerror(error)};
  }
  return std::unique_ptr<FileTraceSink>(new FileTraceSink(file, path));
}

void FileTraceSink::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (failure_) return;
  std::FILE* file = file_.get();
  // Cleared so that a number left over from an earlier call is not reported as this write's
  // reason.
  errno = 0;
  // The && chain stops at the first step that fails, so the line end and the flush happen only
  // after the whole line was accepted.
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
                       std::fputc('\n', file) != EOF && std::fflush(file) == 0;
  if (written) return;
  // The system's reason, or a plain one when the library did not say (a short write without
  // an error number).
  const int error = errno;
  const std::string reason = error != 0 ? std::strerror(error) : "the write was cut short";
  failure_ =
      TraceFailure{"cannot write the trace file \"" + path_.string() + "\": " + reason, reason};
  // Raised only after failure_ is filled, so failure() never sees the flag without a recorded
  // reason to return.
  failed_.store(true, std::memory_order_release);
}

std::optional<TraceFailure> FileTraceSink::failure() const {
  // This is the common path: without a failure it returns before touching the mutex that writers
  // hold.
  if (!failed_.load(std::memory_order_acquire)) return std::nullopt;
  const std::lock_guard lock(mutex_);
  return failure_;
}

void MemoryTraceSink::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> MemoryTraceSink::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> MemoryTraceSink::take() {
  const std::lock_guard lock(mutex_);
  // The exchange leaves an empty vector, so later writes start a new batch.
  return std::exchange(lines_, {});
}

void MemoryTraceSink::clear() {
  const std::lock_guard lock(mutex_);
  lines_.clear();
}

std::size_t MemoryTraceSink::size() const {
  const std::lock_guard lock(mutex_);
  return lines_.size();
}

std::vector<std::string> MemoryTraceSink::lines_for(std::string_view routine_prefix) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(found),
               [&](const std::string& line) { return is_call_to(line, routine_prefix); });
  return found;
}

std::size_t MemoryTraceSink::count_for(std::string_view routine_prefix) const {
  const std::lock_guard lock(mutex_);
  // count_if yields a signed difference type; the count is never negative, so the cast is exact.
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(),
                    [&](const std::string& line) { return is_call_to(line, routine_prefix); }));
}

}  // namespace ql

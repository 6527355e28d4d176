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
    const int error = errno;
    return Failure{"cannot open the trace file \"" + path.string() +
                   "\" for writing: " + std::strerror(error)};
  }
  return std::unique_ptr<FileTraceSink>(new FileTraceSink(file));
}

void FileTraceSink::write_line(std::string_view line) {
  const std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fputc('\n', file_.get());
  std::fflush(file_.get());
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
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(),
                    [&](const std::string& line) { return is_call_to(line, routine_prefix); }));
}

}  // namespace ql

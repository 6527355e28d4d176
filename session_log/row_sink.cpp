#include "session_log/row_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ql::session_log {

namespace {

// Writes all of `data`, going on after a partial write or a signal; the error number on failure.
int write_all(int descriptor, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(descriptor, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Whether the last byte of a non-empty file is a line feed (a file that cannot be read back, such
// as a device, counts as ending well).
bool ends_with_line_end(const std::filesystem::path& path, off_t size) {
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader < 0) return true;
  char last = '\n';
  const bool read = ::pread(reader, &last, 1, size - 1) == 1;
  ::close(reader);
  return !read || last == '\n';
}

}  // namespace

Result<std::unique_ptr<FileRowSink>, WriteFailure> FileRowSink::open(
    const std::filesystem::path& path, std::string_view header) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    const int error = errno;
    return Failure{WriteFailure{"cannot open the session log \"" + path.string() +
                                    "\" for appending: " + std::strerror(error),
                                std::strerror(error)}};
  }
  std::unique_ptr<FileRowSink> sink(new FileRowSink(descriptor, path));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return Failure{sink->failure("cannot examine", errno)};
  std::string start;
  if (status.st_size == 0) {
    start = header;
  } else if (!ends_with_line_end(path, status.st_size)) {
    start = "\r\n";
  }
  if (!start.empty()) {
    if (WriteError error = sink->append(start)) return Failure{*error};
  }
  return sink;
}

FileRowSink::~FileRowSink() {
  ::close(descriptor_);
}

WriteFailure FileRowSink::failure(std::string_view doing, int error) const {
  return {
      std::string(doing) + " the session log \"" + path_.string() + "\": " + std::strerror(error),
      std::strerror(error)};
}

WriteError FileRowSink::append(std::string_view line) {
  if (const int error = write_all(descriptor_, line)) return failure("cannot write", error);
  return std::nullopt;
}

WriteError FileRowSink::settle() {
  if (::fdatasync(descriptor_) == 0) return std::nullopt;
  const int error = errno;
  // A device or a pipe has nothing to sync: only a file that could not be synced is a failure.
  if (error == EINVAL || error == EROFS) return std::nullopt;
  return failure("cannot sync", error);
}

}  // namespace ql::session_log

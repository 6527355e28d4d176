/*
 * Keeps the simulated cards' state file for one run. open() takes an exclusive flock on FILE.lock,
 * printing a note and waiting when another run holds it, and then reads and parses the state
 * unless told to reset. write() replaces the file through a temporary file and a rename. The lock
 * lasts until the SimStateFile is destroyed and its descriptor closed. default_sim_state_path()
 * picks a private location when no file is given.
 */
#include "launch/sim_state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/program_name.h"
#include "base/scope_exit.h"

namespace ql::launch {

namespace {

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// This hint is appended to every failure that starting afresh would clear.
std::string reset_hint(const std::filesystem::path& path) {
  return "; to start the simulated cards afresh (as at power-up), run with --sim-reset, which "
         "writes " +
         path.string() + " anew";
}

// Reads the whole of a regular file of at most kLargestSimStateFile bytes; nothing when it does
// not exist.
Result<std::optional<std::string>> read_state_text(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO at the path cannot hold the open up; a regular file reads as
  // usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is no error: the run starts with no saved cards.
    if (errno == ENOENT) return std::optional<std::string>{};
    return Failure{system_error("cannot read " + path.string(), errno)};
  }
  const ScopeExit close_file([fd] { ::close(fd); });
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure{system_error("cannot read " + path.string(), errno)};
  // This refuses a FIFO, device or folder, which the non-blocking open let through without
  // waiting.
  if (!S_ISREG(info.st_mode)) {
    return Failure{path.string() + " is not a regular file" + reset_hint(path)};
  }
  // This check uses the size at open, at most kLargestSimStateFile (1 << 20) bytes. The loop below
  // checks again, because the file may grow while it is read.
  if (static_cast<std::uintmax_t>(info.st_size) > kLargestSimStateFile) {
    return Failure{path.string() + " is too large to be a state file (" +
                   std::to_string(info.st_size) + " bytes)" + reset_hint(path)};
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{system_error("cannot read " + path.string(), errno)};
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kLargestSimStateFile) {
      return Failure{path.string() + " is too large to be a state file" + reset_hint(path)};
    }
  }
  return std::optional<std::string>{std::move(text)};
}

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    // A write that puts no bytes counts as a failure, so the loop cannot spin forever.
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<SimStateFile>> SimStateFile::open(const std::filesystem::path& path,
                                                         bool reset, std::string_view program) {
  const std::filesystem::path lock_path = path.string() + ".lock";
  // The lock file is created when missing, with mode 0600, and is never removed or replaced.
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (lock_fd < 0) {
    return Failure{system_error(
        "cannot open " + lock_path.string() + ", the lock of the simulated cards' state", errno)};
  }
  // The object exists before the lock is taken, so each failure return below closes lock_fd
  // through the destructor.
  std::unique_ptr<SimStateFile> file(new SimStateFile(path, lock_fd));
  // A non-blocking try comes first, so the waiting note is printed only when another run holds the
  // lock.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      return Failure{system_error("cannot lock " + lock_path.string(), errno)};
    }
    const std::string note =
        "waiting for another run on the simulated cards of " + path.string() + " to end";
    std::fprintf(stderr, "%s\n", diagnostic(program, note).c_str());
    int locked;
    do {
      locked = ::flock(lock_fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return Failure{system_error("cannot lock " + lock_path.string(), errno)};
  }
  // On a reset the file is not read at all: saved_ stays empty and the next write replaces
  // whatever was there.
  if (reset) return file;

  auto text = read_state_text(path);
  if (!text) return Failure{text.error()};
  if (!*text) return file;
  auto cards = sim::parse_saved_state(**text);
  if (!cards) {
    return Failure{"the simulated cards' state file " + path.string() + " is not valid (" +
                   cards.error() + ")" + reset_hint(path)};
  }
  file->saved_ = std::move(cards).value();
  return file;
}

SimStateFile::~SimStateFile() {
  ::close(lock_fd_);  // releases the flock
}

Result<bool> SimStateFile::write(const std::vector<sim::SavedCard>& cards) const {
  const std::string text = sim::saved_state_text(cards);
  // mkostemp fills the XXXXXX with a unique suffix in the same folder, so the rename below stays
  // on one filesystem.
  std::string temporary = path_.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return Failure{
        system_error("cannot write the simulated cards' state beside " + path_.string(), errno)};
  }
  // A failed write or fsync keeps its own errno. A close error is reported only when everything
  // before it succeeded, so the first cause wins.
  bool written = write_all(fd, text) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Failure{system_error("cannot write " + temporary, error)};
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    // errno is saved because the unlink below may overwrite it.
    const int rename_error = errno;
    ::unlink(temporary.c_str());
    return Failure{system_error("cannot replace " + path_.string(), rename_error)};
  }
  return true;
}

Result<std::filesystem::path> default_sim_state_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR is used; a relative or empty one falls back to the temporary
  // directory.
  if (runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "ql60258-sim-state";
  }
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error)
    return Failure{"no temporary directory for the simulated cards' state: " + error.message() +
                   "; give a state file with --sim-state FILE"};
  const std::filesystem::path folder = temporary / ("ql60258-" + std::to_string(::geteuid()));
  // EEXIST is accepted, since the existing folder is vetted below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure{system_error("cannot make " + folder.string(), errno) +
                   "; give a state file with --sim-state FILE"};
  }
  struct stat info {};
  // lstat refuses a symlink at the folder's path. The folder must belong to the effective user and
  // grant no group or other permissions.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    return Failure{folder.string() +
                   " is not a folder that only you can write to, so the simulated cards' state "
                   "is not kept there; give a state file with --sim-state FILE"};
  }
  return folder / "sim-state";
}

std::int64_t wall_clock_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace ql::launch

// The file in which simulated cards keep their registers between two runs of a program
// (simulator/persistent_state.h has its text), held for a whole run so that two runs at once
// never mix their cards: the second waits until the first has written the file back.
//
// The lock is an flock on a file beside it (FILE.lock), never replaced, so that it stays the same
// file however often the state file is written. The state file is replaced whole: the text goes
// to a new file in the same folder, which is then renamed over it, so that a run that dies at any
// point leaves either the old file or the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "simulator/persistent_state.h"

namespace ql::launch {

class SimStateFile {
 public:
  // Locks `path` for this run (waiting for a run that holds it, which a line on stderr under
  // `program`'s name says) and reads the cards it keeps, unless `reset` says to start afresh. A
  // missing file keeps no card. A file that cannot be read or is not valid is a failure that
  // names it, says what is wrong and how to start afresh (--sim-reset).
  static Result<std::unique_ptr<SimStateFile>> open(const std::filesystem::path& path, bool reset,
                                                    std::string_view program);
  ~SimStateFile();  // releases the lock
  SimStateFile(const SimStateFile&) = delete;
  SimStateFile& operator=(const SimStateFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The cards read at open(); none after a reset or when there was no file.
  const std::vector<sim::SavedCard>& saved() const { return saved_; }

  // Replaces the file with the text of `cards`; true when written, or why not.
  Result<bool> write(const std::vector<sim::SavedCard>& cards) const;

 private:
  SimStateFile(std::filesystem::path path, int lock_fd)
      : path_(std::move(path)), lock_fd_(lock_fd) {}

  std::filesystem::path path_;
  int lock_fd_;
  std::vector<sim::SavedCard> saved_;
};

// The largest state file read: far more than 48 cards need.
inline constexpr std::uintmax_t kLargestSimStateFile = 1 << 20;

// Where the simulated cards keep their registers when no file is given: ql60258-sim-state in
// $XDG_RUNTIME_DIR (the user's own folder for the session, emptied at logout), or, without one,
// in a folder ql60258-UID of the user's own under the temporary directory, made when missing and
// refused when it is not a folder that only the user can write to.
Result<std::filesystem::path> default_sim_state_path();

// The wall clock in microseconds since 1970-01-01 00:00 UTC.
std::int64_t wall_clock_us();

}  // namespace ql::launch

// The file the simulated cards are kept in between runs: read and written whole, locked for a
// run, refused with a clear message when it cannot be used, and its default place.
#include "launch/sim_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_directory.h"

namespace ql::launch {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Returns the whole file as one string. A file that cannot be opened gives an empty string.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void write(const std::filesystem::path& path, const std::string& text) {
  // Creates or overwrites the file with exactly this text. No header is added.
  std::ofstream(path) << text;
}

sim::SavedCard saved_card(CardNo card, std::uint8_t config) {
  sim::SavedCard saved;
  saved.card = card;
  // A fixed time makes cards built here compare equal to the ones read back from the file.
  saved.saved_at_us = 1234;
  saved.registers.config = config;
  return saved;
}

TEST(SimStateFile, AMissingFileKeepsNoCardAndWhatIsWrittenIsReadBack) {
  test::TempDirectory folder;
  const auto path = folder.path() / "state";
  {
    // false is the reset flag. An existing file is read, and a missing one gives no saved cards
    // rather than an error.
    auto file = SimStateFile::open(path, false, "program");
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_TRUE((*file)->saved().empty());
    const Result<bool> written = (*file)->write({saved_card(0, 0x21), saved_card(5, 0x01)});
    ASSERT_TRUE(written.ok()) << written.error();
  }
  // Writing starts the file with its format line: a name and the version 1.
  EXPECT_THAT(text_of(path), ::testing::StartsWith("ql60258-sim-state 1\n"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto again = SimStateFile::open(path, false, "program");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)->saved(),
            (std::vector<sim::SavedCard>{saved_card(0, 0x21), saved_card(5, 0x01)}));
  // Nothing is left beside it but the lock.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
    // The lock lives beside the state file, under the state path with ".lock" appended.
    EXPECT_TRUE(entry.path() == path || entry.path() == path.string() + ".lock") << entry.path();
  }
  // Exactly two entries means no temporary file outlived the write.
  EXPECT_EQ(entries, 2);
}

TEST(SimStateFile, AMalformedFileIsRefusedNamingItAndHowToStartAfresh) {
  test::TempDirectory folder;
  const auto path = folder.path() / "state";
  write(path, "ql60258-sim-state 1\ncard 0 saved-at-us 1\nconfig 99\n");
  const auto file = SimStateFile::open(path, false, "program");
  ASSERT_FALSE(file.ok());
  // The message names the file and the line at fault, and it points to --sim-reset as the way to
  // start afresh.
  EXPECT_THAT(file.error(), HasSubstr("the simulated cards' state file " + path.string() +
                                      " is not valid (line 3: config must be a whole number"));
  EXPECT_THAT(file.error(), HasSubstr("run with --sim-reset"));

  // A reset does not read it, and writing replaces it.
  auto reset = SimStateFile::open(path, true, "program");
  ASSERT_TRUE(reset.ok()) << reset.error();
  EXPECT_TRUE((*reset)->saved().empty());
  ASSERT_TRUE((*reset)->write({saved_card(1, 0)}).ok());
  // The Result holds an owning pointer. reset() on it destroys the open file and releases its
  // lock, so the open below does not wait for it.
  reset->reset();
  // The replaced file now carries a valid state and is accepted.
  EXPECT_TRUE(SimStateFile::open(path, false, "program").ok());
}

TEST(SimStateFile, WhatIsNoRegularFileOrTooLargeIsRefused) {
  test::TempDirectory folder;
  const auto fifo = folder.path() / "fifo";
  // A FIFO exists at the path but is refused by its type.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto from_fifo = SimStateFile::open(fifo, false, "program");
  ASSERT_FALSE(from_fifo.ok());
  EXPECT_THAT(from_fifo.error(), HasSubstr("is not a regular file"));

  const auto large = folder.path() / "large";
  // The header plus kLargestSimStateFile further bytes exceeds the limit by the header's length.
  write(large, "ql60258-sim-state 1\n" + std::string(kLargestSimStateFile, '#'));
  const auto from_large = SimStateFile::open(large, false, "program");
  ASSERT_FALSE(from_large.ok());
  EXPECT_THAT(from_large.error(), HasSubstr("is too large to be a state file"));

  // A missing parent folder is not created, so the open fails.
  const auto in_no_folder = SimStateFile::open(folder.path() / "no" / "state", false, "program");
  ASSERT_FALSE(in_no_folder.ok());
  EXPECT_THAT(in_no_folder.error(), HasSubstr("cannot open"));
}

TEST(SimStateFile, ASecondRunWaitsUntilTheFirstHasLetGo) {
  test::TempDirectory folder;
  const auto path = folder.path() / "state";
  // The first open holds the lock until its object is destroyed.
  auto first = SimStateFile::open(path, false, "program");
  ASSERT_TRUE(first.ok());
  std::atomic<bool> second_open{false};
  std::thread second([&] {
    auto file = SimStateFile::open(path, false, "program");
    EXPECT_TRUE(file.ok());
    if (file.ok()) {
      EXPECT_EQ((*file)->saved().size(), 1u);  // it sees what the first wrote
    }
    second_open = true;
  });
  // After 100 ms the second thread should be blocked on the lock. Had it opened, second_open would
  // already be true.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(second_open.load());
  // Card 2 is written before the lock is let go, so the second open must read exactly one card.
  ASSERT_TRUE((*first)->write({saved_card(2, 0)}).ok());
  // Destroying the first file releases the lock, which lets the second thread finish its open.
  first->reset();
  second.join();
  EXPECT_TRUE(second_open.load());
}

// Sets or unsets an environment variable for the scope's life.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string right away, because the pointer getenv returns may not
    // stay valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts back the old value, or unsets the variable if it had none before.
  ~EnvironmentChange() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Points at the caller's string, which must outlive this object. String literals do.
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

TEST(SimStateFile, TheDefaultPlaceIsTheRuntimeFolderOrAFolderOfTheUsersOwn) {
  test::TempDirectory folder;
  {
    // With a runtime folder set, the state file lies directly inside it.
    const EnvironmentChange runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    const auto path = default_sim_state_path();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, folder.path() / "ql60258-sim-state");
  }
  const EnvironmentChange no_runtime("XDG_RUNTIME_DIR", nullptr);
  // Without a runtime folder, a folder named by the effective user id is made under TMPDIR.
  const EnvironmentChange temporary("TMPDIR", folder.path().c_str());
  const auto own = folder.path() / ("ql60258-" + std::to_string(::geteuid()));
  const auto path = default_sim_state_path();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, own / "sim-state");
  struct stat info {};
  // lstat looks at the folder's own entry and does not follow a link, so it must be a real folder
  // with mode 0700.
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second call takes the folder the first call made instead of failing on it.
  EXPECT_TRUE(default_sim_state_path().ok());  // the folder made before is taken
  {
    const EnvironmentChange relative("XDG_RUNTIME_DIR", "relative/folder");
    // A relative value is ignored, and the per-user folder is used instead.
    EXPECT_EQ(default_sim_state_path().value(), own / "sim-state");  // not a runtime folder
  }

  // A folder others may write to is not used.
  ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
  const auto open_folder = default_sim_state_path();
  ASSERT_FALSE(open_folder.ok());
  EXPECT_THAT(open_folder.error(), HasSubstr("is not a folder that only you can write to"));
  EXPECT_THAT(open_folder.error(), HasSubstr("--sim-state FILE"));

  // Nor a link to one.
  ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
  std::filesystem::rename(own, folder.path() / "elsewhere");
  // The owner-only folder is moved and a symlink takes its old name. Even so, the path is refused.
  std::filesystem::create_directory_symlink(folder.path() / "elsewhere", own);
  EXPECT_FALSE(default_sim_state_path().ok());
}

}  // namespace
}  // namespace ql::launch

/*
 * Checks how the loader turns a user path into the file handed to the system loader, and what
 * failure value it returns for a file that cannot be opened, an empty path, or a library that
 * lacks routines. The partial library, built without two routines, serves as the library that
 * opens but is incomplete. The last test shows that the default name is found only through the
 * system's search and never in the current directory. Helpers skip that test when the
 * environment's search list or an already loaded library would make its outcome meaningless.
 */
#include "driver/vendor_library.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/temp_directory.h"

namespace ql {

// Readable failure kinds in assertion messages.
void PrintTo(LoadFailure failure, std::ostream* out) {
  // Each known kind returns early; any value outside the enum falls through to its number.
  switch (failure) {
    case LoadFailure::kLibraryNotOpened:
      *out << "kLibraryNotOpened";
      return;
    case LoadFailure::kMissingRoutines:
      *out << "kMissingRoutines";
      return;
  }
  *out << "LoadFailure(" << static_cast<int>(failure) << ")";
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Built from partial_vendor_library.c, which leaves out exactly these two routines.
constexpr const char* kPartialLibrary = QL_TEST_PARTIAL_VENDOR_LIBRARY;
// The vector is compared as a whole, so this order must match the order in which the loader
// reports missing routines.
const std::vector<std::string> kLeftOutRoutines = {"QL60258_TC_set", "QL60258_timer_stop"};

TEST(LibraryFileFor, UserPathsAreFilePathsAndOnlyTheDefaultIsSearchedFor) {
  struct Case {
    std::optional<std::string> user_path;
    std::string file;
  };
  // A user path without a slash gets "./" prepended, e.g. "other.so" becomes "./other.so", so the
  // system loader treats it as a file and does not search; only the absent user path stays a bare
  // name.
  const Case cases[] = {
      {std::nullopt, kDefaultLibraryName},
      {"libQL60258.so", "./libQL60258.so"},
      {"other.so", "./other.so"},
      {"./libQL60258.so", "./libQL60258.so"},
      {"../lib/libQL60258.so", "../lib/libQL60258.so"},
      {"drivers/libQL60258.so", "drivers/libQL60258.so"},
      {"/opt/ql/libQL60258.so", "/opt/ql/libQL60258.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_path.value_or("(no user path)"));
    EXPECT_EQ(library_file_for(c.user_path), c.file);
  }
}

TEST(LoadVendorLibrary, UnopenableFileIsAValueNamingIt) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string not_a_library = folder.path() / "libQL60258.so";
  // The file exists, so opening it fails because it is not a library rather than because it is
  // absent.
  std::ofstream(not_a_library) << "this is text, not a shared library\n";
  const std::string missing = folder.path() / "no_such_library.so";

  for (const std::string& path : {missing, not_a_library}) {
    SCOPED_TRACE(path);
    const LoadResult result = load_vendor_library(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().failure, LoadFailure::kLibraryNotOpened);
    EXPECT_THAT(result.error().message, HasSubstr(path));
    EXPECT_THAT(result.error().missing_routines, IsEmpty());
  }
}

TEST(LoadVendorLibrary, EmptyUserPathIsRefused) {
  // dlopen would hand back the program itself for an empty name.
  const LoadResult result = load_vendor_library(std::string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().failure, LoadFailure::kLibraryNotOpened);
  EXPECT_THAT(result.error().message, Not(IsEmpty()));
}

TEST(LoadVendorLibrary, NamesExactlyTheMissingRoutines) {
  const LoadResult result = load_vendor_library(std::string(kPartialLibrary));

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().failure, LoadFailure::kMissingRoutines);
  EXPECT_EQ(result.error().missing_routines, kLeftOutRoutines);
  EXPECT_THAT(result.error().message, HasSubstr(kPartialLibrary));
  // Each routine name must appear in the message if and only if it was left out.
  for (std::string_view name : kRoutineNames) {
    SCOPED_TRACE(name);
    const bool left_out =
        std::find(kLeftOutRoutines.begin(), kLeftOutRoutines.end(), name) != kLeftOutRoutines.end();
    EXPECT_EQ(result.error().message.find(name) != std::string::npos, left_out)
        << result.error().message;
  }
}

// True when the loader's search list could reach the current directory: an empty or relative
// entry in LD_LIBRARY_PATH is resolved against it.
bool library_path_reaches_current_directory() {
  const char* value = std::getenv("LD_LIBRARY_PATH");
  if (value == nullptr) return false;
  std::stringstream entries{std::string(value)};
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    // An empty entry, or one not starting with '/', is relative and so is resolved against the
    // current directory.
    if (entry.empty() || entry.front() != '/') return true;
  }
  // A trailing ':' leaves an empty last entry that getline does not report.
  return std::string_view(value).ends_with(':');
}

bool default_library_already_in_process() {
  // With RTLD_NOLOAD, dlopen returns a handle only for a library already in the process and never
  // loads one; dlclose drops the reference that this call added.
  void* handle = dlopen(kDefaultLibraryName, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(LoadVendorLibrary, DefaultNameIsNotLookedForInTheCurrentDirectory) {
  if (library_path_reaches_current_directory()) {
    GTEST_SKIP() << "LD_LIBRARY_PATH includes the current directory";
  }
  // A library loaded earlier under the same name would be reused by name.
  if (default_library_already_in_process()) {
    GTEST_SKIP() << kDefaultLibraryName << " is already loaded in this process";
  }
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  test::CurrentDirectoryChange inside(folder.path());
  // If the default name loads while the current directory is still empty, the system found it
  // elsewhere, and the check below would prove nothing.
  if (load_vendor_library().ok()) {
    GTEST_SKIP() << kDefaultLibraryName << " is installed where the system looks for libraries";
  }
  // With the partial library here under the default name, a search of the current directory would
  // yield kMissingRoutines rather than kLibraryNotOpened.
  std::filesystem::copy_file(kPartialLibrary, folder.path() / kDefaultLibraryName);

  const LoadResult by_default = load_vendor_library();
  ASSERT_FALSE(by_default.ok());
  EXPECT_EQ(by_default.error().failure, LoadFailure::kLibraryNotOpened);
  EXPECT_THAT(by_default.error().message, HasSubstr(kDefaultLibraryName));

  // The same name given by the user means the file here: it is found (and lacks two routines).
  const LoadResult by_user = load_vendor_library(std::string(kDefaultLibraryName));
  ASSERT_FALSE(by_user.ok());
  EXPECT_EQ(by_user.error().failure, LoadFailure::kMissingRoutines) << by_user.error().message;
  EXPECT_EQ(by_user.error().missing_routines, kLeftOutRoutines);
  // The "./" that library_file_for adds to the user's bare name appears in the message.
  EXPECT_THAT(by_user.error().message, HasSubstr(std::string("./") + kDefaultLibraryName));
}

}  // namespace
}  // namespace ql

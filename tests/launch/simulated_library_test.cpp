// Where a program finds the simulated cards' driver library: from its own folder, by the relative
// path the build configured, and nowhere else.
#include "launch/simulated_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_directory.h"

namespace ql::launch {
namespace {

namespace fs = std::filesystem;

// An installation in a scratch folder: a program folder "bin" and, when `with_library`, the
// library where the programs look for it.
struct Installation {
  explicit Installation(bool with_library) {
    fs::create_directories(programs());
    if (with_library) {
      fs::create_directories(library().parent_path());
      std::ofstream(library()) << "not really a library";
    }
  }
  fs::path programs() const { return folder.path() / "bin"; }
  fs::path library() const {
    return (programs() / simulated_library_from_programs()).lexically_normal();
  }

  test::TempDirectory folder;
};

TEST(SimulatedLibraryLocation, LiesInAFolderOfItsOwnBesideTheProgramsFolder) {
  const fs::path relative = simulated_library_from_programs();
  EXPECT_TRUE(relative.is_relative()) << relative;
  EXPECT_EQ(relative.filename(), "libQL60258.so");
  EXPECT_EQ(relative.parent_path().filename(), "ql60258") << relative;
  EXPECT_EQ(*relative.begin(), "..") << relative;
}

TEST(SimulatedLibraryLocation, IsFoundFromTheProgramsFolder) {
  const Installation installed(true);
  ASSERT_FALSE(installed.folder.path().empty());
  const auto found = simulated_library_beside(installed.programs());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, installed.library());
  EXPECT_TRUE(found->is_absolute());
}

TEST(SimulatedLibraryLocation, IsNotFoundWhereItIsNotInstalled) {
  const Installation installed(false);
  ASSERT_FALSE(installed.folder.path().empty());
  EXPECT_FALSE(simulated_library_beside(installed.programs()).has_value());
}

TEST(SimulatedLibraryLocation, AFolderInItsPlaceIsNoLibrary) {
  const Installation installed(false);
  ASSERT_FALSE(installed.folder.path().empty());
  fs::create_directories(installed.library());
  EXPECT_FALSE(simulated_library_beside(installed.programs()).has_value());
}

TEST(SimulatedLibraryLocation, TheCurrentDirectoryPlaysNoPart) {
  // A library where a relative lookup from the current directory would find it, none beside the
  // programs: nothing is found.
  const Installation elsewhere(true);
  const Installation installed(false);
  ASSERT_FALSE(elsewhere.folder.path().empty());
  ASSERT_FALSE(installed.folder.path().empty());
  const test::CurrentDirectoryChange in_bin(elsewhere.programs());
  EXPECT_FALSE(simulated_library_beside(installed.programs()).has_value());
  EXPECT_FALSE(simulated_library_beside("relative/bin").has_value());
}

}  // namespace
}  // namespace ql::launch

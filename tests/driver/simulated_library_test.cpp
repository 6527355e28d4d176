// The simulated cards' libQL60258.so loaded by path and driven through the loaded routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/call_trace.h"
#include "driver/vendor_library.h"
#include "tests/support/temp_directory.h"

namespace ql {
namespace {

using ::testing::ElementsAre;
using ::testing::Ne;

// The build gives this as a full path, which KnowsItsFile and the relative-path test depend on.
constexpr const char* kSimulatedLibrary = QL_TEST_SIMULATED_VENDOR_LIBRARY;

class SimulatedLibrary : public ::testing::Test {
 protected:
  // A fatal assertion here stops gtest from running the test body, so every test starts with a
  // library that is loaded and initialised.
  void SetUp() override {
    LoadResult loaded = load_vendor_library(std::string(kSimulatedLibrary));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    library = std::move(loaded).value();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->QL60258_initial(), 0);
  }
  // TearDown runs even when SetUp failed, so library may still be null here.
  void TearDown() override {
    if (library) {
      EXPECT_EQ(library->QL60258_close(), 0);
    }
  }

  std::unique_ptr<VendorLibrary> library;
};

TEST_F(SimulatedLibrary, KnowsItsFile) {
  EXPECT_EQ(library->file(), kSimulatedLibrary);
  EXPECT_EQ(library->path(), kSimulatedLibrary);  // the build gives it as a full path
}

// The full path of the file loaded, however the library was named.
TEST(LoadedLibraryPath, ARelativePathIsMadeFullAgainstTheCurrentDirectory) {
  const std::filesystem::path file(kSimulatedLibrary);
  ASSERT_TRUE(file.is_absolute());
  test::CurrentDirectoryChange inside(file.parent_path().parent_path());
  for (const std::string& given :
       {file.parent_path().filename().string() + "/" + file.filename().string(),
        "./" + file.parent_path().filename().string() + "/../" +
            file.parent_path().filename().string() + "/" + file.filename().string()}) {
    SCOPED_TRACE(given);
    LoadResult loaded = load_vendor_library(given);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // file() keeps the name exactly as given, while path() is resolved to the full path with the
    // "." and ".." parts removed.
    EXPECT_EQ(loaded.value()->file(), given);
    EXPECT_EQ(loaded.value()->path(), kSimulatedLibrary);
  }
}

TEST(LoadedLibraryPath, ABareNameIsWhereTheSystemFoundIt) {
  // The loader finds a bare name among the libraries already loaded (by their own name) before
  // it searches the system's folders: with the simulated library loaded, the default name is it.
  LoadResult held = load_vendor_library(std::string(kSimulatedLibrary));
  ASSERT_TRUE(held.ok()) << held.error().message;
  // With no argument the loader uses kDefaultLibraryName.
  LoadResult by_name = load_vendor_library();
  ASSERT_TRUE(by_name.ok()) << by_name.error().message;
  EXPECT_EQ(by_name.value()->file(), kDefaultLibraryName);
  EXPECT_EQ(by_name.value()->path(), kSimulatedLibrary);
}

TEST_F(SimulatedLibrary, InstalledCardsAnswerWithTwoDistinctAddresses) {
  // Cards 0 and 1 are the ones the simulated library reports as installed.
  for (CardNo card : {0, 1}) {
    SCOPED_TRACE(card);
    std::int32_t a = 0;
    std::int32_t b = 0;
    EXPECT_EQ(library->QL60258_info(card, &a, &b), 0);
    EXPECT_NE(a, b);
  }
}

TEST_F(SimulatedLibrary, AbsentCardIsRefused) {
  // 5 lies outside the installed cards 0 and 1.
  constexpr CardNo kAbsent = 5;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int16_t cell = 0;
  EXPECT_THAT(library->QL60258_info(kAbsent, &a, &b), Ne(0));
  EXPECT_THAT(library->QL60258_config_read(kAbsent, &cell), Ne(0));
  EXPECT_THAT(library->QL60258_point_read(kAbsent, 0, 0, &cell), Ne(0));
}

TEST_F(SimulatedLibrary, OutputOfPortThreeReachesInputsOfPortZero) {
  // Bit 3 of the configuration word makes port three an output; reading back exactly this word
  // shows that no other port was set as an output.
  constexpr std::int16_t kPortThreeOutput = 1 << 3;
  ASSERT_EQ(library->QL60258_config_set(0, kPortThreeOutput), 0);
  std::int16_t word = 0;
  ASSERT_EQ(library->QL60258_config_read(0, &word), 0);
  EXPECT_EQ(word, kPortThreeOutput);

  // Going 1, 0, 1 shows that the input follows each change rather than holding a fixed or initial
  // value.
  for (std::int16_t level : {1, 0, 1}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(library->QL60258_point_set(0, 3, 0, level), 0);
    // Starting at -1 means a read that leaves state untouched cannot pass.
    std::int16_t state = -1;
    ASSERT_EQ(library->QL60258_point_read(0, 0, 0, &state), 0);
    EXPECT_EQ(state, level);
  }
}

TEST_F(SimulatedLibrary, TracesCallsThroughTheLoadedRoutines) {
  MemoryTraceSink sink;
  // Each call through TracingDriver goes to the library and writes one line to the sink, with the
  // values written back through the pointers.
  TracingDriver tracing(*library, sink);
  std::int32_t a = 0;
  std::int32_t b = 0;
  ASSERT_EQ(tracing.QL60258_info(0, &a, &b), 0);

  EXPECT_THAT(sink.lines(), ElementsAre("QL60258_info(0, &" + std::to_string(a) + ", &" +
                                        std::to_string(b) + ") = 0"));
}

}  // namespace
}  // namespace ql

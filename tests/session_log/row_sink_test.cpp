// The log file: created with the header, appended to and never truncated, a row cut short by an
// earlier failure closed before the next, and every way it cannot be opened or written a value
// that names the file and the system's reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "session_log/row_sink.h"
#include "session_log/session_log.h"
#include "tests/support/fixed_status_driver.h"
#include "tests/support/temp_directory.h"

namespace ql::session_log {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kTestHeader = "a,b\r\n";

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

class FileRowSinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
  test::TempDirectory folder;
  std::filesystem::path file = folder.path() / "log.csv";
};

TEST_F(FileRowSinkTest, ANewFileGetsTheHeaderAndEachRowAsItIsAppended) {
  auto sink = FileRowSink::open(file, kTestHeader);
  ASSERT_TRUE(sink.ok()) << sink.error().message;
  EXPECT_EQ(contents(file), kTestHeader);
  EXPECT_FALSE((*sink)->append("1,2\r\n").has_value());
  // In the file at once, before the sink goes away or syncs.
  EXPECT_EQ(contents(file), std::string(kTestHeader) + "1,2\r\n");
  EXPECT_FALSE((*sink)->settle().has_value());
}

TEST_F(FileRowSinkTest, AFileThatExistsIsAppendedToWithoutAnotherHeader) {
  write_file(file, "a,b\r\nold,row\r\n");
  {
    auto sink = FileRowSink::open(file, kTestHeader);
    ASSERT_TRUE(sink.ok());
    EXPECT_FALSE((*sink)->append("new,row\r\n").has_value());
  }
  EXPECT_EQ(contents(file), "a,b\r\nold,row\r\nnew,row\r\n");
}

TEST_F(FileRowSinkTest, ARowCutShortIsEndedBeforeTheNextOne) {
  write_file(file, "a,b\r\nhalf,a ro");
  auto sink = FileRowSink::open(file, kTestHeader);
  ASSERT_TRUE(sink.ok());
  EXPECT_FALSE((*sink)->append("new,row\r\n").has_value());
  EXPECT_EQ(contents(file), "a,b\r\nhalf,a ro\r\nnew,row\r\n");
}

TEST_F(FileRowSinkTest, AMissingFolderIsAFailureNamingTheFileAndTheReason) {
  const std::filesystem::path missing = folder.path() / "no such folder" / "log.csv";
  auto sink = FileRowSink::open(missing, kTestHeader);
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error().message, "cannot open the session log \"" + missing.string() +
                                      "\" for appending: No such file or directory");
  EXPECT_EQ(sink.error().reason, "No such file or directory");
}

TEST_F(FileRowSinkTest, AFolderInPlaceOfTheFileIsAFailure) {
  auto sink = FileRowSink::open(folder.path(), kTestHeader);
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error().reason, "Is a directory");
}

TEST_F(FileRowSinkTest, AFolderWithoutWritePermissionIsAFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  const std::filesystem::path locked = folder.path() / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto sink = FileRowSink::open(locked / "log.csv", kTestHeader);
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error().reason, "Permission denied");
}

TEST(FileRowSink, AFullDiskIsAFailureOfTheFirstWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  auto sink = FileRowSink::open("/dev/full", kTestHeader);
  ASSERT_FALSE(sink.ok());
  EXPECT_EQ(sink.error().message,
            "cannot write the session log \"/dev/full\": No space left on device");
  EXPECT_EQ(sink.error().reason, "No space left on device");
}

// The program learns at start-up that its log cannot be written, not halfway through the night.
TEST(SessionLogOpen, FailsAtOnceWhenTheStartRowCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  test::FixedStatusDriver driver(0);
  SystemLogClock clock;
  auto log = SessionLog::open("/dev/full", driver, {"ql60258-panel", "test", "none"}, clock);
  ASSERT_FALSE(log.ok());
  EXPECT_THAT(log.error().message, StartsWith("cannot write the session log \"/dev/full\""));
}

TEST(SystemLogClock, GivesTheLocalOffsetOfTheTimeZone) {
  SystemLogClock clock;
  // Every offset in use lies within half a day and a bit either way.
  EXPECT_LE(std::chrono::abs(clock.utc_offset(clock.wall())), std::chrono::hours{14});
  const std::chrono::milliseconds before = clock.steady();
  EXPECT_GE(clock.steady(), before);
}

}  // namespace
}  // namespace ql::session_log

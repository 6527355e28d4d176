// --log FILE: the file name reaches the program byte for byte, also when it is not UTF-8; so do
// the paths of --trace and --driver.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace ql::app {
namespace {

// Takes the list by value, so the program name can be put in front without touching the caller's
// vector.
ParsedCommandLine parse_bytes(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ql60258-panel");
  // Goes through arguments_keeping_bytes as the program does with argc and argv, so the bytes
  // reach the parser by the same path.
  return parse_command_line(
      arguments_keeping_bytes(static_cast<int>(arguments.size()), arguments.data()));
}

struct LogCase {
  std::vector<const char*> arguments;
  std::string file;
};

TEST(LogOption, GivesTheFileAsTheBytesOfTheArgument) {
  // Valid UTF-8, a four-byte UTF-8 sequence, a Latin-1 byte, bytes that make no text, and a
  // cut-short sequence must all come back unchanged as the file name.
  const LogCase cases[] = {
      {{"--simulate", "--log", "night.csv"}, "night.csv"},
      {{"--log=/var/log/ql/bench 3.csv"}, "/var/log/ql/bench 3.csv"},
      {{"--log", "a.csv", "--log", "b.csv"}, "b.csv"},              // the last one counts
      {{"--log", "caf\xC3\xA9.csv"}, "caf\xC3\xA9.csv"},            // UTF-8
      {{"--log", "\xF0\x9F\x92\x80.csv"}, "\xF0\x9F\x92\x80.csv"},  // a surrogate pair
      {{"--log", "mes\xE9sures.csv"}, "mes\xE9sures.csv"},          // Latin-1
      {{"--log=\xFF\xFE\x80"}, "\xFF\xFE\x80"},                     // no text at all
      {{"--log", "half\xE2\x82.csv"}, "half\xE2\x82.csv"},          // cut short
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.file);
    const ParsedCommandLine parsed = parse_bytes(c.arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    // Compared byte for byte as std::string, so any re-encoding of the name would fail here.
    EXPECT_EQ(parsed->log_file, c.file);
  }
}

TEST(LogOption, TheOtherPathsKeepTheirBytesToo) {
  const ParsedCommandLine traced = parse_bytes({"--simulate", "--trace", "mes\xE9sures.txt"});
  ASSERT_TRUE(traced.ok()) << traced.error().text;
  EXPECT_EQ(traced->trace_file, "mes\xE9sures.txt");
  // A byte that is not UTF-8 in the middle of the driver path must survive too.
  const ParsedCommandLine loaded = parse_bytes({"--driver=/opt/\xFF/libQL60258.so"});
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(loaded->driver_path, "/opt/\xFF/libQL60258.so");
}

TEST(LogOption, IsOptional) {
  const ParsedCommandLine parsed = parse_bytes({"--simulate"});
  ASSERT_TRUE(parsed.ok());
  // Without --log no file is set, rather than an empty name.
  EXPECT_EQ(parsed->log_file, std::nullopt);
}

TEST(LogOption, NeedsAFileName) {
  for (const auto& arguments :
       {std::vector<const char*>{"--log="}, std::vector<const char*>{"--log"}}) {
    const ParsedCommandLine parsed = parse_bytes(arguments);
    ASSERT_FALSE(parsed.ok());
    // Only a nonzero exit code is required here, not a particular one.
    EXPECT_NE(parsed.error().exit_code, 0);
    EXPECT_NE(parsed.error().text.find("--log"), std::string::npos) << parsed.error().text;
  }
}

TEST(LogOption, IsInTheHelp) {
  const ParsedCommandLine parsed = parse_bytes({"--help"});
  ASSERT_FALSE(parsed.ok());
  // The help shows the option together with its argument placeholder.
  EXPECT_NE(parsed.error().text.find("--log <file>"), std::string::npos) << parsed.error().text;
}

TEST(ArgumentsKeepingBytes, LeaveUtf8AsQtReadsIt) {
  const char* const arguments[] = {"ql60258-panel", "--simulate=0,1", "caf\xC3\xA9"};
  // Valid UTF-8 arguments come out as the same QString that QString::fromUtf8 gives.
  EXPECT_EQ(arguments_keeping_bytes(3, arguments),
            (QStringList{"ql60258-panel", "--simulate=0,1", QString::fromUtf8("caf\xC3\xA9")}));
}

}  // namespace
}  // namespace ql::app

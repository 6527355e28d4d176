// The self-test's command line.
#include "selftest/command_line.h"

#include <gtest/gtest.h>

namespace ql::selftest {
namespace {

// Puts the program name in front as argv[0], so each test lists only its options.
ParsedCommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ql60258-selftest");
  return parse_command_line(arguments);
}

TEST(SelftestCommandLine, ReadsItsOwnOptionsBesideTheDriverOptions) {
  // Mixes "--opt value" with "--opt=value" and repeats card 4. The result {0, 4} shows that the
  // cards are deduplicated and sorted, not kept in the order given.
  const ParsedCommandLine parsed =
      parse({"--simulate=0,4", "--card", "4", "--quick", "--card=0", "--junit", "out.xml", "--card",
             "4", "--sim-defect=stuck1:4:OUT41", "--trace=t.txt"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  const Options& options = *parsed;
  EXPECT_EQ(options.cards, (std::vector<CardNo>{0, 4}));
  EXPECT_TRUE(options.quick);
  EXPECT_EQ(options.junit_file, "out.xml");
  EXPECT_TRUE(options.driver.simulate);
  EXPECT_EQ(options.driver.defects.size(), 1u);
  EXPECT_EQ(options.driver.trace_file, "t.txt");
}

// Without --card the card list is empty, and nothing else is switched on.
TEST(SelftestCommandLine, DefaultsToEveryCardOnTheVendorLibrary) {
  const ParsedCommandLine parsed = parse({});
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  EXPECT_TRUE(parsed->cards.empty());
  EXPECT_FALSE(parsed->quick);
  EXPECT_FALSE(parsed->junit_file.has_value());
  EXPECT_FALSE(parsed->driver.simulate);
}

// Help and version come back as an EarlyExit error with exit code 0, not as options. The help text
// must mention each listed form.
TEST(SelftestCommandLine, HelpAndVersionEndWithZero) {
  const ParsedCommandLine help = parse({"--help"});
  ASSERT_FALSE(help.ok());
  EXPECT_EQ(help.error().exit_code, 0);
  for (const char* mentions :
       {"--card N", "--quick", "--junit FILE", "--simulate[=LIST]",
        "--sim-defect=KIND:CARD[:WHERE]", "stuck1:0:IN23", "Exit status: 0"}) {
    EXPECT_NE(help.error().text.find(mentions), std::string::npos) << mentions;
  }
  // -v still exits early after --simulate. rfind(..., 0) == 0 is a starts-with test on the version
  // text.
  const ParsedCommandLine version = parse({"--simulate", "-v"});
  ASSERT_FALSE(version.ok());
  EXPECT_EQ(version.error().exit_code, 0);
  EXPECT_EQ(version.error().text.rfind("ql60258-selftest ", 0), 0u);
}

// Every usage error exits with kCouldNotStart. Its text starts with the program name and a colon,
// states the specific problem and points to --help.
TEST(SelftestCommandLine, UsageErrorsCannotStart) {
  const struct {
    std::vector<std::string> arguments;
    const char* mentions;
  } cases[] = {
      {{"--card"}, "--card needs a card number"},
      {{"--card", "48"}, "--card: '48' is not a card number from 0 to 47"},
      {{"--card=x"}, "'x' is not a card number"},
      {{"--junit"}, "--junit needs a file name"},
      {{"--junit="}, "--junit needs a file name"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--simulate", "--driver", "x.so"}, "cannot be used together"},
      {{"--sim-defect=open:0:23"}, "add --simulate"},
      {{"--simulate", "--sim-defect=open:0:IN23"}, "does not fit"},
  };
  for (const auto& c : cases) {
    // Labels any failure with the case's first argument.
    SCOPED_TRACE(c.arguments.front());
    const ParsedCommandLine parsed = parse(c.arguments);
    ASSERT_FALSE(parsed.ok());
    const launch::EarlyExit& early = parsed.error();
    EXPECT_EQ(early.exit_code, kCouldNotStart);
    EXPECT_EQ(early.text.rfind("ql60258-selftest: ", 0), 0u) << early.text;
    EXPECT_NE(early.text.find(c.mentions), std::string::npos) << early.text;
    EXPECT_NE(early.text.find("--help"), std::string::npos) << early.text;
  }
}

}  // namespace
}  // namespace ql::selftest

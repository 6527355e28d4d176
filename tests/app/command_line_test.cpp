// The command line: which driver the program runs on, which simulated cards, faults and defects,
// the trace file, and what it prints and ends with instead of running.
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "launch/defect_text.h"

namespace ql::app {
namespace {

// Puts the program name first as the first argument, so the parser sees the options after it as it
// would on a real command line.
QStringList program_with(const std::vector<const char*>& arguments) {
  QStringList list{"ql60258-panel"};
  for (const char* argument : arguments) list << QString::fromUtf8(argument);
  return list;
}

using FaultPairs = std::vector<std::pair<std::string, Status32>>;

// Reduces each fault to its routine and status, so the expected faults can be written as plain
// pairs.
FaultPairs pairs_of(const std::vector<SimulatedFault>& faults) {
  FaultPairs pairs;
  for (const SimulatedFault& fault : faults) pairs.emplace_back(fault.routine, fault.status);
  return pairs;
}

// Command lines the program runs with, and the options they give.
struct RunCase {
  std::vector<const char*> arguments;
  bool simulate;
  std::optional<std::string> driver_path;
  std::vector<CardNo> cards;
  FaultPairs faults;
  std::optional<std::string> trace_file;
};

// A bare --simulate gives cards 0 and 1; a list is sorted and its duplicates dropped ("5,2,5"
// gives 2, 5); repeated --sim-fail options are kept in command-line order; toolkit options are
// skipped with their values.
TEST(CommandLine, ChoosesTheDriverCardsFaultsAndTrace) {
  const RunCase cases[] = {
      {{}, false, std::nullopt, {}, {}, std::nullopt},
      {{"--driver", "/opt/ql/libQL60258.so"}, false, "/opt/ql/libQL60258.so", {}, {}, std::nullopt},
      {{"--driver=./lib.so"}, false, "./lib.so", {}, {}, std::nullopt},
      {{"--simulate"}, true, std::nullopt, {0, 1}, {}, std::nullopt},
      {{"--simulate=2,5"}, true, std::nullopt, {2, 5}, {}, std::nullopt},
      {{"--simulate=5,2,5"}, true, std::nullopt, {2, 5}, {}, std::nullopt},
      {{"--simulate=0,47"}, true, std::nullopt, {0, 47}, {}, std::nullopt},
      {{"--simulate", "--sim-fail=QL60258_config_set:5"},
       true,
       std::nullopt,
       {0, 1},
       {{"QL60258_config_set", 5}},
       std::nullopt},
      {{"--sim-fail=QL60258_initial:-3", "--simulate=1", "--sim-fail", "QL60258_close:7"},
       true,
       std::nullopt,
       {1},
       {{"QL60258_initial", -3}, {"QL60258_close", 7}},
       std::nullopt},
      {{"--trace", "calls.txt"}, false, std::nullopt, {}, {}, "calls.txt"},
      {{"--simulate", "--trace=/tmp/t.txt"}, true, std::nullopt, {0, 1}, {}, "/tmp/t.txt"},
      // The GUI toolkit's own options are left to it, in either form, with their values.
      {{"-platform", "offscreen", "--simulate=3"}, true, std::nullopt, {3}, {}, std::nullopt},
      {{"--simulate", "--style=fusion", "-reverse", "-qwindowtitle", "x y"},
       true,
       std::nullopt,
       {0, 1},
       {},
       std::nullopt},
      {{"--platform", "xcb", "--trace", "t.txt"}, false, std::nullopt, {}, {}, "t.txt"},
      // ... but not where the argument is the value of an option of the program's own.
      {{"--trace", "-style", "--simulate"}, true, std::nullopt, {0, 1}, {}, "-style"},
  };
  for (const RunCase& c : cases) {
    const QStringList arguments = program_with(c.arguments);
    // Each failure is labelled with the whole command line of its case.
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ParsedCommandLine parsed = parse_command_line(arguments);
    // ASSERT leaves the whole test, so the cases after a command line that fails to parse do not
    // run.
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(parsed->simulate, c.simulate);
    EXPECT_EQ(parsed->driver_path, c.driver_path);
    EXPECT_EQ(parsed->simulated_cards, c.cards);
    // Faults are compared in order, so the order the options were given in matters.
    EXPECT_EQ(pairs_of(parsed->faults), c.faults);
    EXPECT_EQ(parsed->trace_file, c.trace_file);
  }
}

// Command lines the program does not run with: a usage error on stderr, or help or version text
// on stdout.
struct StopCase {
  std::vector<const char*> arguments;
  bool success;               // help and version end with 0, errors with something else
  // Only a part is checked, so the rest of the wording can change without breaking the test.
  std::string text_mentions;  // a part of the printed text
};

// Help and version end with 0 and their text; a bad card number, an unknown routine, a missing or
// out-of-range status, an empty path or file name, or conflicting options end with a usage error
// that quotes what was wrong.
TEST(CommandLine, PrintsHelpVersionOrAUsageErrorInsteadOfRunning) {
  const StopCase cases[] = {
      {{"--help"}, true, "--simulate"},
      {{"-h"}, true, "--sim-fail"},
      {{"--version"}, true, QL_PANEL_VERSION},
      {{"--simulate=48"}, false, "'48'"},
      {{"--simulate=-1"}, false, "'-1'"},
      {{"--simulate=x"}, false, "'x'"},
      {{"--simulate=1,,2"}, false, "--simulate"},
      {{"--driver", "lib.so", "--simulate"}, false, "cannot be used together"},
      {{"--simulate", "--driver=lib.so"}, false, "cannot be used together"},
      {{"--driver="}, false, "--driver needs a path"},
      {{"--sim-fail=QL60258_config_set:5"}, false, "add --simulate"},
      {{"--simulate", "--sim-fail=bogus:1"}, false, "'bogus' is not a driver routine"},
      {{"--simulate", "--sim-fail=QL60258_close"}, false, "needs a status"},
      {{"--simulate", "--sim-fail=QL60258_close:"}, false, "needs a status"},
      {{"--simulate", "--sim-fail=QL60258_close:x"}, false, "needs a status"},
      {{"--simulate", "--sim-fail=QL60258_close:4294967296"}, false, "needs a status"},
      {{"--trace="}, false, "--trace needs a file name"},
      {{"--trace"}, false, "--trace"},
      {{"--bogus"}, false, "bogus"},
      {{"--simulate", "extra"}, false, "unexpected argument 'extra'"},
      // A panel with no card has nothing to test: the empty list is refused.
      {{"--simulate="}, false, "--simulate= needs at least one card number from 0 to 47"},
      {{"--simulate= "}, false, "--simulate= needs at least one card number"},
      // Only the toolkit's own names are passed over.
      {{"-platforms", "offscreen"}, false, "Unknown option"},
      {{"--", "-platform"}, false, "unexpected argument '-platform'"},
  };
  for (const StopCase& c : cases) {
    const QStringList arguments = program_with(c.arguments);
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ParsedCommandLine parsed = parse_command_line(arguments);
    ASSERT_FALSE(parsed.ok());
    const EarlyExit& early = parsed.error();
    if (c.success) {
      EXPECT_EQ(early.exit_code, 0);
    } else {
      EXPECT_EQ(early.exit_code, 64);  // EX_USAGE
      // An error names the program and then shows how to call it.
      EXPECT_EQ(early.text.rfind("ql60258-panel: ", 0), 0u) << early.text;
      // Every usage error contains the usage text, recognised here by its mention of --simulate.
      EXPECT_NE(early.text.find("--simulate"), std::string::npos) << early.text;
    }
    EXPECT_NE(early.text.find(c.text_mentions), std::string::npos) << early.text;
  }
}

// Same as program_with, but for arguments already held as a QStringList.
QStringList panel_with(const QStringList& arguments) {
  return QStringList{"ql60258-panel"} + arguments;
}

// The second defect is given as a separate value after the option; both forms are kept, in
// command-line order.
TEST(CommandLineDefects, TakesRepeatedDefectsOnSimulatedCards) {
  const ParsedCommandLine parsed = parse_command_line(panel_with(
      {"--simulate=0,3", "--sim-defect=stuck1:3:IN23", "--sim-defect", "bridge-or:0:OUT41,OUT47"}));
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  ASSERT_EQ(parsed->defects.size(), 2u);
  // The first defect names card 3, one of the two simulated cards.
  EXPECT_EQ(parsed->defects[0].card, 3);
  EXPECT_EQ(parsed->defects[0].defect.kind, sim::DefectKind::kStuckAt1);
  EXPECT_EQ(parsed->defects[1].defect.other_bit, 7);
}

// Defect errors are usage errors like the others: exit code 64 and the program name first.
TEST(CommandLineDefects, RefusesBadDefectsAsUsageErrors) {
  const struct {
    QStringList arguments;
    const char* mentions;
  } cases[] = {
      {{"--sim-defect=stuck1:0:IN23"}, "add --simulate"},
      {{"--simulate", "--sim-defect=stuck1:0:IN93"}, "'IN93' does not fit"},
      {{"--simulate", "--sim-defect=sticky:0:IN23"}, "does not start with a defect kind"},
      {{"--simulate", "--sim-defect=stuck1:4:IN23"}, "card 4 is not one of the simulated cards"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ParsedCommandLine parsed = parse_command_line(panel_with(c.arguments));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().exit_code, 64);
    EXPECT_EQ(parsed.error().text.rfind("ql60258-panel: ", 0), 0u) << parsed.error().text;
    EXPECT_NE(parsed.error().text.find(c.mentions), std::string::npos) << parsed.error().text;
  }
}

TEST(CommandLineDefects, HelpShowsTheDefectSyntax) {
  const ParsedCommandLine parsed = parse_command_line(panel_with({"--help"}));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().exit_code, 0);
  EXPECT_NE(parsed.error().text.find("--sim-defect"), std::string::npos);
  // The help contains the shared defect syntax text word for word.
  EXPECT_NE(parsed.error().text.find(launch::kDefectSyntaxHelp), std::string::npos);
}

}  // namespace
}  // namespace ql::app

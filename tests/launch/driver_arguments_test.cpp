// The driver options read from a command line as bytes, beside a program's own options.
#include "launch/driver_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql::launch {
namespace {

struct Read {
  std::optional<DriverOptions> options;
  std::vector<std::string> not_ours;
  std::string error;
};

// Offers every argument after the program name, as a program does, keeping those not taken.
Read read(std::vector<std::string> arguments,
          DriverArguments::SimState sim_state = DriverArguments::SimState::kNotKept) {
  // The program name goes first, so index 1 is the first real argument, as in argv.
  arguments.insert(arguments.begin(), "program");
  DriverArguments driver(sim_state);
  Read result;
  // take is given the whole list and the index, so an option can use the next argument as its
  // value. In the first test, "calls.txt" after --trace is never left over.
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const Result<DriverArguments::Take> taken = driver.take(arguments, index);
    // The first refused argument stops the reading, and finish is never called.
    if (!taken) {
      result.error = taken.error();
      return result;
    }
    if (*taken == DriverArguments::Take::kNotOurs) result.not_ours.push_back(arguments[index]);
  }
  // finish checks how the options combine, which a single take cannot see: for example, --sim-fail
  // without --simulate.
  Result<DriverOptions> finished = driver.finish();
  if (finished) {
    result.options = std::move(finished).value();
  } else {
    result.error = finished.error();
  }
  return result;
}

// Both spellings work: "--opt value" and "--opt=value". Faults and defects keep their command-line
// order. Status 0 is accepted in a fault. Options that are not driver options, --card with its
// value included, are left to the program in order.
TEST(DriverArguments, ReadsEveryFormAndLeavesTheProgramsOwnOptions) {
  const Read r = read({"--quick", "--simulate=2,5", "--sim-fail", "QL60258_close:7",
                       "--sim-fail=QL60258_initial:0", "--sim-defect=stuck1:5:IN23", "--sim-defect",
                       "no-tc-irq:2", "--trace", "calls.txt", "--card", "2"});
  ASSERT_TRUE(r.options.has_value()) << r.error;
  EXPECT_TRUE(r.options->simulate);
  EXPECT_EQ(r.options->simulated_cards, (std::vector<CardNo>{2, 5}));
  ASSERT_EQ(r.options->faults.size(), 2u);
  EXPECT_EQ(r.options->faults[0].routine, "QL60258_close");
  EXPECT_EQ(r.options->faults[0].status, 7);
  ASSERT_EQ(r.options->defects.size(), 2u);
  EXPECT_EQ(r.options->defects[0].card, 5);
  EXPECT_EQ(r.options->defects[0].defect.kind, sim::DefectKind::kStuckAt1);
  EXPECT_EQ(r.options->defects[1].defect.kind, sim::DefectKind::kNoTcInterrupt);
  EXPECT_EQ(r.options->trace_file, "calls.txt");
  EXPECT_EQ(r.not_ours, (std::vector<std::string>{"--quick", "--card", "2"}));
}

// With no option, there is no simulation and no driver path. A bare --simulate gives cards 0 and
// 1.
TEST(DriverArguments, DefaultsToTheVendorLibraryOrTwoSimulatedCards) {
  Read r = read({});
  ASSERT_TRUE(r.options.has_value());
  EXPECT_FALSE(r.options->simulate);
  EXPECT_FALSE(r.options->driver_path.has_value());
  r = read({"--simulate"});
  ASSERT_TRUE(r.options.has_value());
  EXPECT_EQ(r.options->simulated_cards, (std::vector<CardNo>{0, 1}));
  r = read({"--driver=/opt/ql/libQL60258.so"});
  ASSERT_TRUE(r.options.has_value());
  EXPECT_EQ(r.options->driver_path, "/opt/ql/libQL60258.so");
}

// 0xE9, and 0xFF followed by 0xFE, are not valid UTF-8. The names still come back unchanged, so
// paths are kept as bytes and not decoded.
TEST(DriverArguments, KeepsFileNamesByteForByte) {
  const std::string latin1_name = "trace-\xE9t\xE9.txt";  // not UTF-8
  const std::string driver = "/opt/\xFF\xFE/lib.so";
  Read r = read({"--trace", latin1_name, "--driver", driver});
  ASSERT_TRUE(r.options.has_value()) << r.error;
  EXPECT_EQ(r.options->trace_file, latin1_name);
  EXPECT_EQ(r.options->driver_path, driver);
}

// A missing value and an empty value after = fail with the same message. Card 48 is outside 0 to
// 47. The sim options need --simulate, which cannot go with --driver. A defect on card 0 is
// refused when only card 1 is simulated.
TEST(DriverArguments, RefusesBadValuesAndCombinations) {
  const struct {
    std::vector<std::string> arguments;
    const char* error_mentions;
  } cases[] = {
      {{"--simulate=48"}, "'48' is not a card number"},
      {{"--driver"}, "--driver needs a path"},
      {{"--driver="}, "--driver needs a path"},
      {{"--trace"}, "--trace needs a file name"},
      {{"--trace="}, "--trace needs a file name"},
      {{"--simulate", "--sim-fail"}, "--sim-fail needs ROUTINE:STATUS"},
      {{"--simulate", "--sim-fail=bogus:1"}, "'bogus' is not a driver routine"},
      {{"--simulate", "--sim-defect"}, "--sim-defect needs KIND:CARD"},
      {{"--simulate", "--sim-defect=stuck1:0:IN99"}, "does not fit"},
      {{"--driver", "lib.so", "--simulate"}, "cannot be used together"},
      {{"--sim-fail=QL60258_close:1"}, "add --simulate"},
      {{"--sim-defect=stuck1:0:IN23"}, "add --simulate"},
      {{"--simulate=1", "--sim-defect=stuck1:0:IN23"}, "card 0 is not one of the simulated cards"},
  };
  // Each case is named by its first argument in failure messages.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Read r = read(c.arguments);
    EXPECT_FALSE(r.options.has_value());
    EXPECT_NE(r.error.find(c.error_mentions), std::string::npos) << r.error;
  }
}

// With kKept, the state file comes from "--sim-state FILE" or its = form. A bare --simulate still
// gives a state, with no file, meaning the default place. A --driver run gets no state. Both
// --sim-state and --sim-reset need --simulate, and --sim-state needs a non-empty name.
TEST(DriverArguments, TheSimulatedCardsStateIsReadOnlyForProgramsThatKeepIt) {
  constexpr auto kKept = DriverArguments::SimState::kKept;
  Read kept = read({"--simulate", "--sim-state", "state.txt", "--sim-reset"}, kKept);
  ASSERT_TRUE(kept.options.has_value()) << kept.error;
  ASSERT_TRUE(kept.options->sim_state.has_value());
  EXPECT_EQ(kept.options->sim_state->file, "state.txt");
  EXPECT_TRUE(kept.options->sim_state->reset);

  kept = read({"--sim-state=s\xE9", "--simulate=3"}, kKept);
  ASSERT_TRUE(kept.options.has_value()) << kept.error;
  EXPECT_EQ(kept.options->sim_state->file, "s\xE9");
  EXPECT_FALSE(kept.options->sim_state->reset);

  kept = read({"--simulate"}, kKept);
  ASSERT_TRUE(kept.options.has_value());
  ASSERT_TRUE(kept.options->sim_state.has_value());  // the default place
  EXPECT_EQ(kept.options->sim_state->file, std::nullopt);

  kept = read({"--driver", "lib.so"}, kKept);
  ASSERT_TRUE(kept.options.has_value());
  EXPECT_FALSE(kept.options->sim_state.has_value());

  EXPECT_NE(read({"--sim-state", "f"}, kKept)
                .error.find("--sim-state works on simulated cards "
                            "only: add --simulate"),
            std::string::npos);
  EXPECT_NE(read({"--sim-reset"}, kKept).error.find("--sim-reset works on simulated cards only"),
            std::string::npos);
  EXPECT_NE(read({"--simulate", "--sim-state"}, kKept).error.find("--sim-state needs a file name"),
            std::string::npos);
  EXPECT_NE(read({"--simulate", "--sim-state="}, kKept).error.find("--sim-state needs a file name"),
            std::string::npos);

  // Other programs leave them alone, as options that are not driver options.
  const Read other = read({"--simulate", "--sim-state", "f", "--sim-reset"});
  ASSERT_TRUE(other.options.has_value());
  EXPECT_FALSE(other.options->sim_state.has_value());
  EXPECT_EQ(other.not_ours, (std::vector<std::string>{"--sim-state", "f", "--sim-reset"}));
  EXPECT_NE(sim_state_options_help().find("--sim-state FILE"), std::string::npos);
  EXPECT_NE(sim_state_options_help().find("--sim-reset"), std::string::npos);
}

// The help must name each option in its written form, and must include the defect syntax: a kind
// prefix and a full form.
TEST(DriverArguments, HelpNamesEveryOptionAndTheDefectSyntax) {
  const std::string help = driver_options_help();
  for (const char* option : {"--driver PATH", "--simulate[=LIST]", "--sim-fail=ROUTINE:STATUS",
                             "--sim-defect=KIND:CARD[:WHERE]", "--trace FILE",
                             "bridge-and:", "counter-fast:CARD:PERCENT"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace ql::launch

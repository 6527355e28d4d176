// The values of the driver options and the checks across them.
#include "launch/option_values.h"

#include <gtest/gtest.h>

#include <string>

namespace ql::launch {
namespace {

// Each case pairs the text of the option with the cards expected from it.
TEST(SimulatedCardsOption, ReadsAscendingCardsWithoutRepeats) {
  const struct {
    const char* list;
    std::vector<CardNo> cards;
  } cases[] = {
      {"0,1", {0, 1}}, {"5,2,5", {2, 5}}, {" 3 , 1 ", {1, 3}}, {"47", {47}}, {"", {}}, {"  ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const Result<std::vector<CardNo>> cards = parse_simulated_cards(c.list);
    ASSERT_TRUE(cards.ok()) << cards.error();
    EXPECT_EQ(*cards, c.cards);
  }
}

TEST(SimulatedCardsOption, NamesTheItemThatIsNoCardNumber) {
  // 48 is one past the highest card, 47. "1,,2" holds an empty item, "1;2" uses the wrong
  // separator, and "0x1" is not a plain decimal number.
  for (const char* list : {"48", "-1", "x", "1,,2", "1;2", "0x1"}) {
    SCOPED_TRACE(list);
    const Result<std::vector<CardNo>> cards = parse_simulated_cards(list);
    ASSERT_FALSE(cards.ok());
    // rfind(prefix, 0) == 0 holds only when the message starts with the option name and the quoted
    // item.
    EXPECT_EQ(cards.error().rfind("--simulate: '", 0), 0u) << cards.error();
    EXPECT_NE(cards.error().find("is not a card number from 0 to 47"), std::string::npos)
        << cards.error();
  }
}

TEST(SimulatedFaultOption, ReadsARoutineAndAStatus) {
  // The text is split at the colon into a routine and a status, and the status may be negative.
  const Result<SimulatedFault> fault = parse_simulated_fault("QL60258_initial:-3");
  ASSERT_TRUE(fault.ok()) << fault.error();
  EXPECT_EQ(fault->routine, "QL60258_initial");
  EXPECT_EQ(fault->status, -3);
  for (const char* text :
       {"bogus:1", "QL60258_close", "QL60258_close:", "QL60258_close:4294967296"}) {
    SCOPED_TRACE(text);
    const Result<SimulatedFault> refused = parse_simulated_fault(text);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("--sim-fail: '", 0), 0u) << refused.error();
  }
}

TEST(SimulationOptions, FaultsAndDefectsNeedSimulatedCardsThatExist) {
  // The problem checked_simulation_options() finds in `options`; empty when it finds none.
  const auto problem = [](const DriverOptions& options) {
    const Result<DriverOptions> checked = checked_simulation_options(options);
    return checked.ok() ? std::string() : checked.error();
  };
  // The checks build on each other. A fault without --simulate is refused first. A defect gets its
  // own message. Once simulation is on, the defect's card 3 must be one of the listed cards.
  DriverOptions options;
  EXPECT_EQ(problem(options), "");
  options.faults.push_back({"QL60258_close", 1});
  EXPECT_NE(problem(options).find("add --simulate"), std::string::npos);
  options.faults.clear();
  options.defects.push_back({3, {}});
  EXPECT_NE(problem(options).find("--sim-defect works on simulated cards only"), std::string::npos);
  options.simulate = true;
  options.simulated_cards = {0, 1};
  EXPECT_NE(problem(options).find("card 3 is not one of the simulated cards"), std::string::npos);
  options.simulated_cards = {0, 3};
  // Card 3 is now simulated, so the same options pass unchanged.
  EXPECT_EQ(problem(options), "");
}

}  // namespace
}  // namespace ql::launch

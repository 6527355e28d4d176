// The values of the driver options and the checks across them.
#include "launch/option_values.h"

#include <gtest/gtest.h>

#include <string>

namespace ql::launch {
namespace {

TEST(SimulatedCardsOption, ReadsAscendingCardsWithoutRepeats) {
  const struct {
    const char* list;
    std::vector<CardNo> cards;
  } cases[] = {
      {"0,1", {0, 1}}, {"5,2,5", {2, 5}}, {" 3 , 1 ", {1, 3}}, {"47", {47}}, {"", {}}, {"  ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::string error;
    const auto cards = parse_simulated_cards(c.list, error);
    ASSERT_TRUE(cards.has_value()) << error;
    EXPECT_EQ(*cards, c.cards);
  }
}

TEST(SimulatedCardsOption, NamesTheItemThatIsNoCardNumber) {
  for (const char* list : {"48", "-1", "x", "1,,2", "1;2", "0x1"}) {
    SCOPED_TRACE(list);
    std::string error;
    EXPECT_FALSE(parse_simulated_cards(list, error).has_value());
    EXPECT_EQ(error.rfind("--simulate: '", 0), 0u) << error;
    EXPECT_NE(error.find("is not a card number from 0 to 47"), std::string::npos) << error;
  }
}

TEST(SimulatedFaultOption, ReadsARoutineAndAStatus) {
  std::string error;
  const auto fault = parse_simulated_fault("QL60258_initial:-3", error);
  ASSERT_TRUE(fault.has_value()) << error;
  EXPECT_EQ(fault->routine, "QL60258_initial");
  EXPECT_EQ(fault->status, -3);
  for (const char* text :
       {"bogus:1", "QL60258_close", "QL60258_close:", "QL60258_close:4294967296"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_simulated_fault(text, error).has_value());
    EXPECT_EQ(error.rfind("--sim-fail: '", 0), 0u) << error;
  }
}

TEST(SimulationOptions, FaultsAndDefectsNeedSimulatedCardsThatExist) {
  DriverOptions options;
  EXPECT_EQ(check_simulation_options(options), "");
  options.faults.push_back({"QL60258_close", 1});
  EXPECT_NE(check_simulation_options(options).find("add --simulate"), std::string::npos);
  options.faults.clear();
  options.defects.push_back({3, {}});
  EXPECT_NE(check_simulation_options(options).find("--sim-defect works on simulated cards only"),
            std::string::npos);
  options.simulate = true;
  options.simulated_cards = {0, 1};
  EXPECT_NE(check_simulation_options(options).find("card 3 is not one of the simulated cards"),
            std::string::npos);
  options.simulated_cards = {0, 3};
  EXPECT_EQ(check_simulation_options(options), "");
}

}  // namespace
}  // namespace ql::launch

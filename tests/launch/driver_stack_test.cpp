// The driver a program runs on, built from its driver options.
#include "launch/driver_stack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_directory.h"

namespace ql::launch {
namespace {

// Reads one input bit through the driver's point-read routine and records a failure unless the
// call returns status 0. The -1 start value is what comes back if the driver never writes the
// state.
std::int16_t read_point(CardDriver& driver, CardNo card, int port, int bit) {
  std::int16_t state = -1;
  EXPECT_EQ(driver.QL60258_point_read(card, static_cast<std::int16_t>(port),
                                      static_cast<std::int16_t>(bit), &state),
            0);
  return state;
}

// Only card 1 gets a defect. Card 0 runs through the same loop as the healthy reference.
TEST(DriverStack, SimulatedCardsCarryTheDefectsOfTheCommandLine) {
  DriverOptions options;
  options.simulate = true;
  options.simulated_cards = {0, 1};
  // The defect sits on card 1, port 2, bit 3, which is the input named IN 23 below. Stuck at 1, it
  // must read 1 whatever is driven into it.
  options.defects.push_back({1, {.kind = sim::DefectKind::kStuckAt1, .port = 2, .bit = 3}});
  const Result<DriverStack> stack = make_driver_stack(options, "program");
  ASSERT_TRUE(stack.ok()) << stack.error();
  CardDriver& driver = stack->driver();
  // Every driver routine below is called only after initial() has returned 0, and close() ends the
  // session.
  ASSERT_EQ(driver.QL60258_initial(), 0);
  for (CardNo card : {0, 1}) {
    // Port 5 drives 0 into port 2 through the plug: IN 23 of card 1 never follows.
    ASSERT_EQ(driver.QL60258_config_set(card, 1 << 5), 0);
    ASSERT_EQ(driver.QL60258_port_set(card, 5, 0), 0);
    // Both cards drive 0 into port 2. Bit 3 reads 1 on card 1 and 0 on card 0, and bit 2 reads 0
    // on both, which shows the defect touches only its own bit.
    EXPECT_EQ(read_point(driver, card, 2, 3), card == 1 ? 1 : 0) << "card " << card;
    EXPECT_EQ(read_point(driver, card, 2, 2), 0);
  }
  driver.QL60258_close();
}

TEST(DriverStack, SimulatedFaultsAndTheTraceComeWithIt) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  // The name carries a byte outside UTF-8, so the trace must still be written and found under that
  // exact path.
  const std::string trace = (folder.path() / "calls-\xE9.txt").string();  // not UTF-8
  DriverOptions options;
  options.simulate = true;
  options.simulated_cards = {2};
  // A fault pairs a routine name with the status it returns instead. config_set on card 2
  // therefore reports 5, and the trace records that 5.
  options.faults.push_back({"QL60258_config_set", 5});
  options.trace_file = trace;
  {
    // The stack is destroyed at the end of this scope, before the trace file is opened and read
    // below.
    const Result<DriverStack> stack = make_driver_stack(options, "program");
    ASSERT_TRUE(stack.ok()) << stack.error();
    ASSERT_EQ(stack->driver().QL60258_initial(), 0);
    EXPECT_EQ(stack->driver().QL60258_config_set(2, 1), 5);
    stack->driver().QL60258_close();
  }
  std::ifstream file(trace);
  std::stringstream lines;
  lines << file.rdbuf();
  // Each traced call shows as its name, its arguments and "= status".
  EXPECT_NE(lines.str().find("QL60258_config_set(2, 1) = 5"), std::string::npos) << lines.str();
}

TEST(DriverStack, SimulatedCardsThatKeepTheirRegistersFindThemInTheNextStack) {
  test::TempDirectory folder;
  DriverOptions options;
  options.simulate = true;
  options.simulated_cards = {1};
  // The second field is the reset flag. With false, a later stack reads back what an earlier one
  // saved.
  options.sim_state = SimStateOptions{(folder.path() / "state").string(), false};
  {
    Result<DriverStack> stack = make_driver_stack(options, "program");
    ASSERT_TRUE(stack.ok()) << stack.error();
    ASSERT_EQ(stack->driver().QL60258_initial(), 0);
    // 0x08 is bit 3, which matches port 3, the port that takes 0x41 next.
    ASSERT_EQ(stack->driver().QL60258_config_set(1, 0x08), 0);
    ASSERT_EQ(stack->driver().QL60258_port_set(1, 3, 0x41), 0);
    stack->driver().QL60258_close();
    // Saving comes after close(). The bool says whether anything was written, and it is true here
    // because card 1 is kept.
    const Result<bool> saved = save_sim_state(*stack);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(*saved);
  }
  {
    Result<DriverStack> stack = make_driver_stack(options, "program");
    ASSERT_TRUE(stack.ok()) << stack.error();
    ASSERT_EQ(stack->driver().QL60258_initial(), 0);
    std::int16_t value = 0;
    EXPECT_EQ(stack->driver().QL60258_port_read(1, 0, &value), 0);
    // The 0x41 written by the first stack shows up in a freshly built stack, so the registers were
    // loaded from the state file.
    EXPECT_EQ(value, 0x41);
    stack->driver().QL60258_close();
  }
  // A reset starts from power-up.
  options.sim_state->reset = true;
  // With reset set, the file is not read and card 1 starts from power-up.
  Result<DriverStack> reset = make_driver_stack(options, "program");
  ASSERT_TRUE(reset.ok()) << reset.error();
  ASSERT_EQ(reset->driver().QL60258_initial(), 0);
  // Starting at -1 means a config_read that never writes the word cannot pass the check against 0.
  std::int16_t word = -1;
  EXPECT_EQ(reset->driver().QL60258_config_read(1, &word), 0);
  EXPECT_EQ(word, 0);
  reset->driver().QL60258_close();
}

TEST(DriverStack, WithoutKeptCardsNothingIsSavedAndAnUnusableStateFileStopsTheStart) {
  DriverOptions options;
  options.simulate = true;
  options.simulated_cards = {0};
  // No sim_state is set, so nothing is kept. save_sim_state succeeds but returns false, meaning no
  // file was written.
  Result<DriverStack> plain = make_driver_stack(options, "program");
  ASSERT_TRUE(plain.ok());
  const Result<bool> saved = save_sim_state(*plain);
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(*saved);

  test::TempDirectory folder;
  // The file lacks the state header line. Building a stack on it must fail instead of starting
  // with fresh cards.
  std::ofstream(folder.path() / "state") << "not a state\n";
  options.sim_state = SimStateOptions{(folder.path() / "state").string(), false};
  const Result<DriverStack> refused = make_driver_stack(options, "program");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("is not valid"), std::string::npos) << refused.error();
}

TEST(DriverStack, AMissingLibrarySaysHowToStartThisProgramOnSimulatedCards) {
  DriverOptions options;
  // simulate stays false, so the stack tries to load this library path. The error must name the
  // path and the command that restarts the given program name on simulated cards.
  options.driver_path = "/nonexistent/libQL60258.so";
  const Result<DriverStack> stack = make_driver_stack(options, "ql60258-selftest");
  ASSERT_FALSE(stack.ok());
  EXPECT_NE(stack.error().find("/nonexistent/libQL60258.so"), std::string::npos) << stack.error();
  EXPECT_NE(stack.error().find("ql60258-selftest --simulate"), std::string::npos) << stack.error();
}

}  // namespace
}  // namespace ql::launch

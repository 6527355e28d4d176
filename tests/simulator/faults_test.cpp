// Failures planted through the back door.
#include <gtest/gtest.h>

#include "tests/simulator/routine_table.h"
#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using test::every_routine;
using test::ManualCards;
using test::OutCells;

// Plants failures in the simulated cards through the back door and checks how the driver routines
// report them. The first test pins every_routine() to kRoutineNames in the same order, and the two
// parameterised suites then run once per routine. FaultOnce checks that a planted status comes
// back exactly once and leaves the out-cells and the card as they were. FaultAlways checks that a
// status keeps coming back until clear_faults(). The last tests cover a fault aimed at one card, a
// card fault taking precedence over an all-card fault, a failed initial call and names the back
// door refuses.
constexpr Status32 kPlanted = 77;

TEST(Faults, TheTableCoversEveryRoutine) {
  // Sizes are compared first so the indexed loop below cannot run past either list; the names are
  // then compared position by position, so order matters as well as content.
  ASSERT_EQ(every_routine().size(), kRoutineNames.size());
  for (std::size_t i = 0; i < kRoutineNames.size(); ++i) {
    EXPECT_EQ(every_routine()[i].name, kRoutineNames[i]);
  }
}

class FaultOnce : public ::testing::TestWithParam<test::RoutineCall> {};

TEST_P(FaultOnce, FailsTheNextCallOnlyAndTouchesNothing) {
  const test::RoutineCall& routine = GetParam();
  ManualCards rig;
  // The snapshot is taken before the fault is planted, so the comparison after the failing call
  // shows that it changed no card state.
  const auto before = rig.cards.backdoor().inspect(1);
  ASSERT_TRUE(rig.cards.backdoor().fail(routine.name, kPlanted, FaultRepeat::Once));
  OutCells cells;
  EXPECT_EQ(routine.call(rig.cards, 1, cells), kPlanted);
  EXPECT_TRUE(cells.untouched());
  EXPECT_EQ(rig.cards.backdoor().inspect(1), before);
  EXPECT_TRUE(rig.cards.backdoor().initialised());
  // The second call succeeds because the failing call used up the Once fault, and the table's
  // arguments are valid on card 1.
  EXPECT_EQ(routine.call(rig.cards, 1, cells), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultOnce, ::testing::ValuesIn(every_routine()),
                         [](const auto& row) { return test::row_name(row.param.name); });

class FaultAlways : public ::testing::TestWithParam<test::RoutineCall> {};

TEST_P(FaultAlways, FailsUntilCleared) {
  const test::RoutineCall& routine = GetParam();
  ManualCards rig;
  // No card number is given, so the fault hits whichever card is called, here card 0, on every
  // call.
  ASSERT_TRUE(rig.cards.backdoor().fail(routine.name, -5, FaultRepeat::Always));
  for (int i = 0; i < 3; ++i) {
    OutCells cells;
    EXPECT_EQ(routine.call(rig.cards, 0, cells), -5);
    EXPECT_TRUE(cells.untouched());
  }
  rig.cards.backdoor().clear_faults();
  OutCells cells;
  EXPECT_EQ(routine.call(rig.cards, 0, cells), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultAlways, ::testing::ValuesIn(every_routine()),
                         [](const auto& row) { return test::row_name(row.param.name); });

TEST(Faults, FaultForOneCardLeavesTheOthersWorking) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().fail("QL60258_info", kPlanted, FaultRepeat::Always, 1));
  std::int32_t a = 0;
  std::int32_t b = 0;
  EXPECT_EQ(rig.cards.QL60258_info(0, &a, &b), kSuccess);
  EXPECT_EQ(rig.cards.QL60258_info(1, &a, &b), kPlanted);
}

TEST(Faults, CardFaultWinsOverTheOneForEveryCard) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.fail("QL60258_timer_start", 10, FaultRepeat::Always));
  // Trace: the card-0 Once fault answers the first call with 11 and is used up. The second call on
  // card 0 then falls back to the all-card 10, and card 1 only ever sees the 10.
  ASSERT_TRUE(backdoor.fail("QL60258_timer_start", 11, FaultRepeat::Once, 0));
  EXPECT_EQ(rig.cards.QL60258_timer_start(0), 11);
  EXPECT_EQ(rig.cards.QL60258_timer_start(0), 10);
  EXPECT_EQ(rig.cards.QL60258_timer_start(1), 10);
}

TEST(Faults, FailedInitialLeavesTheDriverClosed) {
  auto clock = std::make_shared<ManualClock>();
  // Built directly with card 0 and manual delivery, so the QL60258_initial calls checked below are
  // made by the test itself.
  SimulatedCards cards({0}, clock, Delivery::Manual);
  ASSERT_TRUE(cards.backdoor().fail("QL60258_initial", 9, FaultRepeat::Once));
  EXPECT_EQ(cards.QL60258_initial(), 9);
  EXPECT_FALSE(cards.backdoor().initialised());
  EXPECT_EQ(cards.QL60258_initial(), kSuccess);
  EXPECT_TRUE(cards.backdoor().initialised());
}

TEST(Faults, UnknownRoutineNameIsRefused) {
  ManualCards rig;
  // QL60258_reset is not a routine name in the table, and the lower-case name shows that the name
  // lookup is case-sensitive.
  EXPECT_FALSE(rig.cards.backdoor().fail("QL60258_reset", 1, FaultRepeat::Always));
  EXPECT_FALSE(rig.cards.backdoor().fail("ql60258_info", 1, FaultRepeat::Always));
}

}  // namespace
}  // namespace ql::sim

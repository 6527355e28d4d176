// DriverLink: the shared state's driver pointer is set for exactly the link's lifetime.
#include "core/driver_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/global_state.h"
#include "tests/core/scripted_status_driver.h"

namespace ql {
namespace {

using test::ScriptedStatusDriver;

// Every field gets a nonzero value first, so the checks after construction show that linking also
// zeroes the whole shared state, not only the driver pointer.
TEST(DriverLink, LinksTheDriverAndStartsFromZeroedState) {
  Global shared;
  shared.dio_irq_count[3].store(7);
  shared.tc_irq_status[15].store(1);
  shared.irq_link_cell[0] = 9;
  shared.card_no.store(4);
  shared.last_status.store(-2);
  shared.irq_seen.store(1);
  ScriptedStatusDriver driver;

  const DriverLink link(driver, shared);

  EXPECT_EQ(shared.driver.load(), &driver);
  EXPECT_EQ(&link.shared(), &shared);
  EXPECT_EQ(&link.driver(), &driver);
  EXPECT_EQ(shared.dio_irq_count[3].load(), 0);
  EXPECT_EQ(shared.tc_irq_status[15].load(), 0);
  EXPECT_EQ(shared.irq_link_cell[0], 0);
  EXPECT_EQ(shared.card_no.load(), 0);
  EXPECT_EQ(shared.last_status.load(), 0);
  EXPECT_EQ(shared.irq_seen.load(), 0);
}

// The braces end the link's lifetime before the final check.
TEST(DriverLink, UnlinksWhenItGoesAway) {
  Global shared;
  ScriptedStatusDriver driver;
  {
    const DriverLink link(driver, shared);
    ASSERT_EQ(shared.driver.load(), &driver);
  }
  EXPECT_EQ(shared.driver.load(), nullptr);
}

// Two links on one Global overlap here; destroying the earlier one must leave the later driver in
// place, so unlinking cannot just store nullptr unconditionally.
TEST(DriverLink, AnEarlierLinkGoingAwayLeavesALaterOneInPlace) {
  Global shared;
  ScriptedStatusDriver first;
  ScriptedStatusDriver second;
  auto earlier = std::make_unique<DriverLink>(first, shared);
  const DriverLink later(second, shared);

  earlier.reset();

  EXPECT_EQ(shared.driver.load(), &second);
}

// With no Global argument the link binds the process-wide instance from global(); the inner scope
// lets the test check that it is unlinked again afterwards.
TEST(DriverLink, LinksTheProgramsSharedStateByDefault) {
  ScriptedStatusDriver driver;
  {
    const DriverLink link(driver);
    EXPECT_EQ(&link.shared(), &global());
    EXPECT_EQ(global().driver.load(), &driver);
  }
  EXPECT_EQ(global().driver.load(), nullptr);
}

}  // namespace
}  // namespace ql

/*
 * Tests the two clocks of the simulator. ManualClock stays at its starting time until advance adds
 * to it or set replaces it. It calls each registered listener after every such move, until that
 * listener's id is removed. SteadyClock only has to give readings that never go back.
 */
#include "simulator/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace ql::sim {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, MovesOnlyWhenTold) {
  ManualClock clock(5us);
  EXPECT_EQ(clock.now(), 5us);
  EXPECT_EQ(clock.now(), 5us);
  clock.advance(10us);
  EXPECT_EQ(clock.now(), 15us);
  clock.set(3us);
  EXPECT_EQ(clock.now(), 3us);
}

TEST(ManualClock, ListenersSeeEveryMoveAfterItHappened) {
  ManualClock clock;
  std::vector<std::chrono::microseconds> seen;
  // The listener reads clock.now() inside the callback. Seeing 7us and 100us shows that listeners
  // run after the time has changed, and that set notifies just as advance does.
  const auto id = clock.add_listener([&] { seen.push_back(clock.now()); });
  clock.advance(7us);
  clock.set(100us);
  EXPECT_EQ(seen, (std::vector<std::chrono::microseconds>{7us, 100us}));

  // Once the id is removed, the next advance adds nothing, so the size stays 2.
  clock.remove_listener(id);
  clock.advance(1us);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ManualClock, EveryListenerIsCalled) {
  ManualClock clock;
  int first = 0;
  int second = 0;
  clock.add_listener([&] { ++first; });
  const auto id = clock.add_listener([&] { ++second; });
  clock.advance(1us);
  // Removing one id leaves the other listener in place. first counts both advances; second counts
  // only the one before removal.
  clock.remove_listener(id);
  clock.advance(1us);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(SteadyClock, NeverRunsBackwards) {
  SteadyClock clock;
  auto previous = clock.now();
  EXPECT_GE(previous, 0us);
  // A thousand back-to-back reads, each compared with the one before.
  for (int i = 0; i < 1000; ++i) {
    const auto next = clock.now();
    EXPECT_GE(next, previous);
    previous = next;
  }
}

}  // namespace
}  // namespace ql::sim

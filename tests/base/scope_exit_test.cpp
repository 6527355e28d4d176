// ScopeExit: the function runs once when the scope ends, however it ends.
#include "base/scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ql {
namespace {

TEST(ScopeExit, RunsWhenTheScopeEnds) {
  int runs = 0;
  {
    // The function must not run while the scope is still open.
    const ScopeExit count([&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

// An exception leaving the scope still runs the function before the exception reaches
// EXPECT_THROW.
TEST(ScopeExit, RunsWhenAnExceptionLeavesTheScope) {
  bool flag = true;
  EXPECT_THROW(
      {
        const ScopeExit lower([&flag] { flag = false; });
        throw std::runtime_error("leaving");
      },
      std::runtime_error);
  EXPECT_FALSE(flag);
}

TEST(ScopeExit, RunsOnAnEarlyReturn) {
  int depth = 0;
  // Each call raises depth on entry and lowers it on leaving by either return.
  auto enter = [&depth](bool leave_early) {
    ++depth;
    const ScopeExit leave([&depth] { --depth; });
    if (leave_early) return 1;
    return 2;
  };
  EXPECT_EQ(enter(true), 1);
  EXPECT_EQ(enter(false), 2);
  // Both calls undid their increment, so the depth is back at 0.
  EXPECT_EQ(depth, 0);
}

}  // namespace
}  // namespace ql

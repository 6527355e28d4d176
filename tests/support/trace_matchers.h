// gMock matchers over driver call trace lines (driver/trace_line.h), for every test that reads a
// trace back: a memory sink's lines, a harness's taken calls, a trace file of the program.
//
//   EXPECT_THAT(h.take_calls(), Each(CallTo("QL60258_point_read")));
//   EXPECT_THAT(lines, Contains(CallTo("QL60258_close")).Times(1));
//   const auto walk = lines_matching(h.take_calls(), CallTo("QL60258_point_set"));
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/trace_line.h"

namespace ql::test {

// A trace line of a call to a routine whose name starts with `routine_prefix` (a whole name, or a
// family such as "QL60258_IRQ_"); a line from the interrupt thread matches like any other.
MATCHER_P(CallTo, routine_prefix,
          std::string(negation ? "isn't" : "is") + " a trace line of a call to " +
              std::string(routine_prefix)) {
  return is_call_to(arg, routine_prefix);
}

// The lines that `matcher` matches, in their order.
template <typename Matcher>
std::vector<std::string> lines_matching(std::vector<std::string> lines, const Matcher& matcher) {
  std::erase_if(lines, [&](const std::string& line) { return !::testing::Matches(matcher)(line); });
  return lines;
}

}  // namespace ql::test

/*
 * Filters the harness's recorded driver trace down to the calls of one routine or one routine
 * family.
 */
#include "tests/support/panel_harness.h"

#include <utility>

#include "driver/trace_line.h"

namespace ql::test {

PanelHarness::PanelHarness(std::vector<CardNo> card_numbers) : cards(std::move(card_numbers)) {}

std::vector<std::string> PanelHarness::take_calls(const std::string& routine) {
  std::vector<std::string> matching;
  // take() drains every recorded line, so lines of other routines are dropped here rather than
  // kept for a later take.
  for (std::string& line : trace.take()) {
    if (is_call_to(line, routine)) matching.push_back(std::move(line));
  }
  return matching;
}

}  // namespace ql::test

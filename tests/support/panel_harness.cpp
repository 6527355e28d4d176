#include "tests/support/panel_harness.h"

#include <chrono>

namespace ql::test {

PanelHarness::PanelHarness(std::vector<CardNo> cards)
    : sim(std::move(cards), card_clock, sim::Delivery::Manual),
      panel(backend.runtime, driver, global) {}

bool PanelHarness::start() {
  return panel.start();
}

void PanelHarness::advance(std::int64_t ms) {
  for (std::int64_t i = 0; i < ms; ++i) {
    card_clock->advance(std::chrono::milliseconds(1));
    sim.deliver_interrupts();
    backend.clock.advance(1);
  }
}

std::vector<std::string> PanelHarness::take_calls(const std::string& routine) {
  std::vector<std::string> matching;
  for (std::string& line : trace.take()) {
    if (line.rfind(routine + "(", 0) == 0) matching.push_back(std::move(line));
  }
  return matching;
}

}  // namespace ql::test

// Simulated cards on a manual clock behind a call trace kept in memory: the driver of the panel
// fixtures. Nothing on the cards moves unless a test moves their clock, and every driver call
// the panel makes leaves one line in `trace`, in the form `QL60258_point_set(1, 2, 3, 1) = 0`.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "driver/call_trace.h"
#include "driver/card_driver.h"
#include "driver/trace_sink.h"
#include "simulator/clock.h"
#include "simulator/simulated_cards.h"

namespace ql::test {

struct TracedCards {
  // Cards at the given numbers, starting at time 0, with interrupts delivered only when asked
  // (TestTime does it) unless `delivery` says Thread.
  explicit TracedCards(std::vector<CardNo> numbers = {0, 1},
                       sim::Delivery delivery = sim::Delivery::Manual)
      : sim(std::move(numbers), clock, delivery) {}

  std::shared_ptr<sim::ManualClock> clock = std::make_shared<sim::ManualClock>();
  sim::SimulatedCards sim;
  MemoryTraceSink trace;
  TracingDriver driver{sim, trace};
};

}  // namespace ql::test

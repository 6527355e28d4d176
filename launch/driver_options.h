// What a program's command line says about the driver it runs on: the vendor library (the system's
// or one at a path) or simulated cards with planted failures and defects, and the call trace.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/card_driver.h"
#include "simulator/defects.h"

namespace ql::launch {

// --sim-fail=ROUTINE:STATUS: the routine always returns the status.
struct SimulatedFault {
  std::string routine;
  Status32 status = 0;
};

// --sim-defect=KIND:CARD:WHERE: a defect of one simulated card.
struct SimulatedDefect {
  CardNo card = 0;
  sim::Defect defect;
};

struct DriverOptions {
  bool simulate = false;
  std::optional<std::string> driver_path;  // with simulate false; empty: the system's search
  std::vector<CardNo> simulated_cards;     // with simulate true
  std::vector<SimulatedFault> faults;      // with simulate true
  std::vector<SimulatedDefect> defects;    // with simulate true, each on a simulated card
  std::optional<std::string> trace_file;   // a file name as the command line gave it (bytes)
};

// The cards of a bare --simulate.
inline constexpr const char* kDefaultSimulatedCards = "0,1";

}  // namespace ql::launch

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

// Simulated cards that keep their registers between runs in a state file (sim_state_file.h), for
// the programs that offer it (DriverArguments::SimState::kKept).
struct SimStateOptions {
  std::optional<std::string> file;  // none: default_sim_state_path()
  bool reset = false;               // start from power-up, whatever the file holds
};

struct DriverOptions {
  bool simulate = false;
  std::optional<std::string> driver_path;    // with simulate false; empty: the system's search
  std::vector<CardNo> simulated_cards;       // with simulate true
  std::vector<SimulatedFault> faults;        // with simulate true
  std::vector<SimulatedDefect> defects;      // with simulate true, each on a simulated card
  std::optional<std::string> trace_file;     // a file name as the command line gave it (bytes)
  std::optional<SimStateOptions> sim_state;  // with simulate true; none: nothing is kept
};

// The cards of a bare --simulate.
inline constexpr const char* kDefaultSimulatedCards = "0,1";

}  // namespace ql::launch

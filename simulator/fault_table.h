// Failures planted in the simulated driver by tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/card_driver.h"
#include "driver/routine_index.h"

namespace ql::sim {

enum class FaultRepeat { Once, Always };

// Routines told to fail: a planted fault makes the named routine return the given status without
// doing anything (out-cells untouched). Not thread-safe: the owner locks.
class FaultTable {
 public:
  // Plants a fault for `routine` (an exported name of kRoutineNames), for calls naming `card`, or
  // for every call when `card` is empty. A fault for a card never matches QL60258_initial or
  // QL60258_close, which take no card. Planting for a routine and card that already have a fault
  // replaces it. Returns false, planting nothing, for an unknown name.
  bool plant(std::string_view routine, Status32 status, FaultRepeat repeat,
             std::optional<CardNo> card);
  void clear() { faults_.clear(); }

  // The status a call of `routine` for `card` must return instead of running, if a fault matches.
  // A fault for that card wins over one for every card. A Once fault is used up by this.
  std::optional<Status32> take(RoutineName routine, std::optional<CardNo> card);

 private:
  struct Fault {
    std::size_t routine;  // index in kRoutineNames
    std::optional<CardNo> card;
    Status32 status;
    FaultRepeat repeat;
  };
  std::vector<Fault> faults_;
};

}  // namespace ql::sim

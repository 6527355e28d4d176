/*
 * Keeps planted faults in a vector, with at most one per routine index and card. plant adds one by
 * exported name, or replaces the existing one. Routines call take before doing anything: it
 * prefers a fault for the card over one for every card and removes a Once fault once it is used.
 */
#include "simulator/fault_table.h"

#include <algorithm>

namespace ql::sim {

bool FaultTable::plant(std::string_view routine, Status32 status, FaultRepeat repeat,
                       std::optional<CardNo> card) {
  const auto named = std::find(kRoutineNames.begin(), kRoutineNames.end(), routine);
  if (named == kRoutineNames.end()) return false;
  const auto index = static_cast<std::size_t>(named - kRoutineNames.begin());
  // Dropping any earlier fault for the same routine and card keeps one entry each, so take cannot
  // find a stale duplicate.
  std::erase_if(faults_,
                [&](const Fault& fault) { return fault.routine == index && fault.card == card; });
  faults_.push_back(Fault{index, card, status, repeat});
  return true;
}

std::optional<Status32> FaultTable::take(RoutineName routine, std::optional<CardNo> card) {
  if (faults_.empty()) return std::nullopt;  // every call asks; faults are for tests
  auto matching = [&](std::optional<CardNo> wanted) {
    return std::find_if(faults_.begin(), faults_.end(), [&](const Fault& fault) {
      return fault.routine == routine.index() && fault.card == wanted;
    });
  };
  // A call with no card, such as initial or close, can only match a fault planted for every card.
  auto found = card ? matching(card) : faults_.end();
  if (found == faults_.end()) found = matching(std::nullopt);
  if (found == faults_.end()) return std::nullopt;

  const Status32 status = found->status;
  if (found->repeat == FaultRepeat::Once) faults_.erase(found);
  return status;
}

}  // namespace ql::sim

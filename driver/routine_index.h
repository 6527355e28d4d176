// Compile-time lookup of a routine's position in ql::kRoutineNames.
//
// The vendor library, the call trace and the simulated cards all name routines by their exported
// names; going through this lookup makes a misspelt name a compile error instead of a missing
// symbol, a wrong trace line or a planted fault that never fires.
#pragma once

#include <cstddef>
#include <string_view>

#include "driver/card_driver.h"

namespace ql {

consteval std::size_t routine_index(std::string_view name) {
  for (std::size_t i = 0; i < kRoutineNames.size(); ++i) {
    if (kRoutineNames[i] == name) return i;
  }
  // Not a constant expression: an unknown name stops the compilation here.
  throw "unknown QL60258 routine name";
}

// A routine named in the code by its exported name. The constructor runs at compile time, so a
// parameter of this type takes a string literal and a literal that names no routine does not
// compile: enter("QL60258_info") builds, enter("QL60258_infos") does not.
class RoutineName {
 public:
  // Implicit on purpose: call sites pass the plain literal.
  consteval RoutineName(const char* name) : index_(routine_index(name)) {}  // NOLINT

  std::size_t index() const { return index_; }
  std::string_view name() const { return kRoutineNames[index_]; }

  friend bool operator==(RoutineName, RoutineName) = default;

 private:
  std::size_t index_;
};

}  // namespace ql

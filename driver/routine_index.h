// Compile-time lookup of a routine's position in ql::kRoutineNames.
//
// The vendor library and the call trace both name routines by their exported names; going
// through this lookup makes a misspelt name a compile error instead of a missing symbol or a
// wrong trace line at run time.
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

}  // namespace ql

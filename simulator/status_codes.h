// The statuses the simulated driver returns.
#pragma once

#include "driver/card_driver.h"

namespace ql::sim {

inline constexpr Status32 kSuccess = 0;
// A routine other than QL60258_initial or QL60258_close was called while the driver is not
// initialised (before QL60258_initial, or after QL60258_close).
inline constexpr Status32 kNotInitialised = 1;
// No card answers at that number (every number outside 0..47 included).
inline constexpr Status32 kNoSuchCard = 2;
// An argument is out of range or an out-cell address is null.
inline constexpr Status32 kBadArgument = 3;

}  // namespace ql::sim

// Status codes and the error text the panel shows for them.
#pragma once

#include <cstdint>
#include <string>

#include "driver/card_driver.h"

namespace ql {

using StatusCode = std::int16_t;

// to_status for a result outside -32768..32767.
StatusCode rounded_status(Status32 result);

// A driver routine's 32-bit result narrowed to a status code by the 16-bit rounding rule. A
// result outside -32768..32767 cannot be narrowed; it saturates to the nearest end of the range
// so that a failure is never read as success. Every driver call passes here: a status that fits
// is taken as it is, inline.
inline StatusCode to_status(Status32 result) {
  if (result >= -32768 && result <= 32767) return static_cast<StatusCode>(result);
  return rounded_status(result);
}

// "QL60258 Error   (Code#" + decimal text with a sign position + ")".
// 3 -> "QL60258 Error   (Code# 3)", -1 -> "QL60258 Error   (Code#-1)".
std::string error_text(StatusCode status);

}  // namespace ql

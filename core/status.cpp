/*
 * Narrows driver results that fall outside the 16-bit range to a status code, and builds the error
 * text the panel shows for a status.
 */
#include "core/status.h"

#include <limits>

#include "core/conversions.h"

namespace ql {

StatusCode rounded_status(Status32 result) {
  if (const auto narrowed = to_int16(static_cast<double>(result))) return *narrowed;
  return result < 0 ? std::numeric_limits<StatusCode>::min()
                    : std::numeric_limits<StatusCode>::max();
}

std::string error_text(StatusCode status) {
  return "QL60258 Error   (Code#" + dec_text(std::int64_t{status}) + ")";
}

}  // namespace ql

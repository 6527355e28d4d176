// The time the io tool's commands stamp, wait and measure with: the pace of the programs without
// windows (launch/pace.h), under the names the commands use.
#pragma once

#include "launch/pace.h"

namespace ql::io {

using launch::Micros;
using launch::Pace;
using launch::RealPace;

}  // namespace ql::io

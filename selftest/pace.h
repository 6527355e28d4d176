// The time the checks measure with and wait on: the pace of the programs without windows
// (launch/pace.h), under the names the checks use.
#pragma once

#include "launch/pace.h"

namespace ql::selftest {

using launch::Micros;
using launch::Pace;
using launch::RealPace;

}  // namespace ql::selftest

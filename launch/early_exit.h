// Why a program ends without running, as its command line decides: help or version text for
// stdout with exit status 0, or a usage error for stderr with another status.
#pragma once

#include <string>

namespace ql::launch {

struct EarlyExit {
  std::string text;
  int exit_code = 0;
};

}  // namespace ql::launch

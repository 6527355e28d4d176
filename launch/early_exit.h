// Why a program ends without running, as its command line decides: help or version text for
// stdout with exit status 0, or a usage error for stderr with another status.
#pragma once

#include <cstdio>
#include <string>

namespace ql::launch {

struct EarlyExit {
  std::string text;
  int exit_code = 0;
};

// Writes the text where it belongs (help and version to stdout, a usage error to stderr) and
// returns the exit status.
inline int print_early_exit(const EarlyExit& early) {
  std::fputs(early.text.c_str(), early.exit_code == 0 ? stdout : stderr);
  return early.exit_code;
}

}  // namespace ql::launch

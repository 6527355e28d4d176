// The self-test's command line: the driver options every program takes (launch/), and
//
//   --card N        tests card N (0 to 47; repeatable); default: every card the probe finds
//   --quick         leaves out the timing measurements
//   --junit FILE    also writes the results as JUnit XML to FILE
//   --help, --version
//
// Arguments are read as bytes: a file name need not be UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "launch/driver_options.h"
#include "launch/early_exit.h"

namespace ql::selftest {

// Exit statuses.
inline constexpr int kAllPassed = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kCouldNotStart = 2;

struct Options {
  launch::DriverOptions driver;
  std::vector<CardNo> cards;  // ascending; empty: every card the probe finds
  std::optional<std::string> junit_file;
  bool quick = false;
};

// Options to run with, or a text to print and an exit status (help and version: stdout and 0;
// a usage error: stderr and kCouldNotStart).
using ParsedCommandLine = Result<Options, launch::EarlyExit>;

// `arguments` includes the program name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

std::string help_text();

}  // namespace ql::selftest

/*
 * Turns the argument list into Options, or into an early exit that carries a text and an exit
 * status. Each argument is first offered to the driver-option parser. Arguments it does not take
 * are matched against the self-test's own options, and the first one that matches none ends
 * parsing with a usage error. Only after every argument is read does finish() check the driver
 * options as a whole. Card numbers are then sorted and de-duplicated, so Options::cards stays
 * ascending. help_text builds the --help text, taking the card range from kHighestCardNo.
 */
#include "selftest/command_line.h"

#include <algorithm>

#include "base/program_name.h"
#include "launch/driver_arguments.h"
#include "launch/option_values.h"

#ifndef QL_SELFTEST_VERSION
// Used when the build defines no QL_SELFTEST_VERSION, so --version still prints a line.
#define QL_SELFTEST_VERSION "unknown"
#endif

namespace ql::selftest {

namespace {

// Every usage error carries the diagnostic, a pointer to --help and kCouldNotStart, so a bad
// option and a missing value both exit with status 2.
Failure<launch::EarlyExit> usage_error(const std::string& message) {
  return Failure{launch::EarlyExit{diagnostic(kSelftestProgramName, message) + "\nRun " +
                                       std::string(kSelftestProgramName) +
                                       " --help for the options.\n",
                                   kCouldNotStart}};
}

}  // namespace

std::string help_text() {
  return "Usage: " + std::string(kSelftestProgramName) +
         " [options]\n"
         "\n"
         "Tests QL-60258 cards that carry the loopback test plug (port p joined to port p+3) and\n"
         "says whether each is good: the probe, the ports both ways with stuck, bridged and open\n"
         "points told apart, debounce, DIO interrupts, the timer/counter, and that everything is\n"
         "put back as it was found.\n"
         "\n"
         "  --card N                    tests card N (0 to " +
         std::to_string(kHighestCardNo) +
         "; repeatable); default: every card\n"
         "                              the probe of 0 to " +
         std::to_string(kHighestCardNo) +
         " finds\n"
         "  --quick                     leaves out the timing measurements (debounce, counter\n"
         "                              rate, TC interrupt rate)\n"
         "  --junit FILE                also writes the results as JUnit XML to FILE\n"
         "  --help                      shows this help\n"
         "  --version                   shows the version\n"
         "\n" +
         launch::driver_options_help() +
         "\n"
         "Exit status: 0 every check passed, 1 a check failed or the run was interrupted\n"
         "(Ctrl+C: the card is put back first), 2 the run could not start (bad option, no\n"
         "driver, no card).\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  launch::DriverArguments driver;
  Options options;
  // Starts at 1 because arguments[0] is the program name.
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // Driver options are tried before any self-test option. An error from take ends parsing at
    // once, with its message as a usage error.
    const auto taken = driver.take(arguments, index);
    if (!taken) return usage_error(taken.error());
    if (*taken == launch::DriverArguments::Take::kTaken) continue;

    // Arguments are handled in order, so "--help --bogus" prints the help while "--bogus --help"
    // gives a usage error. Neither help nor version reads the arguments that follow.
    if (argument == "--help" || argument == "-h") return Failure{launch::EarlyExit{help_text(), 0}};
    if (argument == "--version" || argument == "-v") {
      return Failure{launch::EarlyExit{
          std::string(kSelftestProgramName) + " " + QL_SELFTEST_VERSION + "\n", 0}};
    }
    if (argument == "--quick") {
      options.quick = true;
      continue;
    }
    bool missing = false;
    // An empty result with `missing` set is the case where the option name matched but no value
    // came with it. An empty result without it means the argument is not --card, and it falls
    // through to the next test.
    if (auto card = launch::option_value("--card", arguments, index, missing)) {
      const auto number = launch::card_number(*card);
      if (!number) {
        return usage_error("--card: '" + *card + "' is not a card number from 0 to " +
                           std::to_string(kHighestCardNo));
      }
      options.cards.push_back(*number);
      continue;
    }
    if (missing) return usage_error("--card needs a card number");
    if (auto file = launch::option_value("--junit", arguments, index, missing)) {
      // An empty value is refused here, not later when the file is opened.
      if (file->empty()) return usage_error("--junit needs a file name");
      options.junit_file = std::move(*file);
      continue;
    }
    if (missing) return usage_error("--junit needs a file name");
    // Anything starting with '-' counts as an unknown option; anything else is a stray argument.
    // Both stop parsing.
    if (argument.starts_with("-")) return usage_error("unknown option '" + argument + "'");
    return usage_error("unexpected argument '" + argument + "'");
  }
  auto driver_options = driver.finish();
  if (!driver_options) return usage_error(driver_options.error());
  options.driver = std::move(driver_options).value();
  // For example, "--card 3 --card 1 --card 3" leaves {1, 3}, so each card is tested once, in
  // ascending order.
  std::sort(options.cards.begin(), options.cards.end());
  options.cards.erase(std::unique(options.cards.begin(), options.cards.end()), options.cards.end());
  return options;
}

}  // namespace ql::selftest

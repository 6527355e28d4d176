// The self-test's command line, read from any arguments: no crash; options it accepts hold
// together, and what it refuses comes with a text and the usage-error status.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "selftest/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      ql::fuzz::arguments_from(data, size, "ql60258-selftest");
  const ql::selftest::ParsedCommandLine parsed = ql::selftest::parse_command_line(arguments);
  if (!parsed) {
    const ql::launch::EarlyExit& early = parsed.error();
    QL_FUZZ_REQUIRE(!early.text.empty() && early.text.back() == '\n');
    QL_FUZZ_REQUIRE(early.exit_code == 0 || early.exit_code == ql::selftest::kCouldNotStart);
    return 0;
  }
  const ql::selftest::Options& options = *parsed;
  QL_FUZZ_REQUIRE(std::is_sorted(options.cards.begin(), options.cards.end()));
  QL_FUZZ_REQUIRE(std::adjacent_find(options.cards.begin(), options.cards.end()) ==
                  options.cards.end());
  for (const ql::CardNo card : options.cards) {
    QL_FUZZ_REQUIRE(card >= 0 && card <= ql::kHighestCardNo);
  }
  QL_FUZZ_REQUIRE(!options.junit_file || !options.junit_file->empty());
  QL_FUZZ_REQUIRE(!(options.driver.simulate && options.driver.driver_path));
  return 0;
}

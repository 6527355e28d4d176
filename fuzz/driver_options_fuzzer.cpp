// The driver options every program takes (launch/), read from any command line: no crash, and
// what they accept holds together. Also the simulated library's card list (simulator/card_list.h),
// which must read a list the way --simulate does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launch/defect_text.h"
#include "launch/driver_arguments.h"
#include "launch/option_values.h"
#include "simulator/card_list.h"

namespace {

using ql::launch::DriverOptions;

bool valid_cards(const std::vector<ql::CardNo>& cards) {
  return std::is_sorted(cards.begin(), cards.end()) &&
         std::adjacent_find(cards.begin(), cards.end()) == cards.end() &&
         std::all_of(cards.begin(), cards.end(),
                     [](ql::CardNo card) { return card >= 0 && card <= ql::kHighestCardNo; });
}

bool names_a_routine(std::string_view routine) {
  return std::find(ql::kRoutineNames.begin(), ql::kRoutineNames.end(), routine) !=
         ql::kRoutineNames.end();
}

// What every accepted set of driver options promises to the driver stack.
void check_options(const DriverOptions& options) {
  QL_FUZZ_REQUIRE(!(options.simulate && options.driver_path));
  QL_FUZZ_REQUIRE(!options.driver_path || !options.driver_path->empty());
  QL_FUZZ_REQUIRE(!options.trace_file || !options.trace_file->empty());
  if (!options.simulate) {
    QL_FUZZ_REQUIRE(options.faults.empty() && options.defects.empty());
    return;
  }
  QL_FUZZ_REQUIRE(valid_cards(options.simulated_cards));
  for (const auto& fault : options.faults) QL_FUZZ_REQUIRE(names_a_routine(fault.routine));
  for (const auto& defect : options.defects) {
    const auto& cards = options.simulated_cards;
    QL_FUZZ_REQUIRE(std::find(cards.begin(), cards.end(), defect.card) != cards.end());
  }
}

// The whole command line through DriverArguments, as a program reads it: every argument offered
// in turn, the ones it does not take skipped.
void check_command_line(const std::vector<std::string>& arguments) {
  ql::launch::DriverArguments driver;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::size_t before = index;
    const auto taken = driver.take(arguments, index);
    if (!taken) {
      QL_FUZZ_REQUIRE(!taken.error().empty());
      return;
    }
    // An option moves at most past its own value.
    QL_FUZZ_REQUIRE(index == before || index == before + 1);
    QL_FUZZ_REQUIRE(index < arguments.size());
  }
  const auto finished = driver.finish();
  if (finished) {
    check_options(*finished);
  } else {
    QL_FUZZ_REQUIRE(!finished.error().empty());
  }
}

// Each value parser on its own, on the whole input as one value.
void check_values(std::string_view text) {
  const auto cards = ql::launch::parse_simulated_cards(text);
  if (cards) QL_FUZZ_REQUIRE(valid_cards(*cards));

  // The simulated library reads its card list from the environment by its own parser; the two
  // must agree on every list that names at least one card.
  const auto library_cards = ql::sim::parse_card_list(text);
  if (library_cards) {
    const std::set<ql::CardNo> named(library_cards->begin(), library_cards->end());
    QL_FUZZ_REQUIRE(named.size() == library_cards->size());  // a repeated number kept once
    QL_FUZZ_REQUIRE(cards.ok());
    QL_FUZZ_REQUIRE(std::vector<ql::CardNo>(named.begin(), named.end()) == *cards);
  } else if (cards) {
    QL_FUZZ_REQUIRE(cards->empty());  // only a blank list, which the library refuses
  }

  const auto fault = ql::launch::parse_simulated_fault(text);
  if (fault) QL_FUZZ_REQUIRE(names_a_routine(fault->routine));

  const auto defect = ql::launch::parse_simulated_defect(text);
  if (defect) QL_FUZZ_REQUIRE(defect->card >= 0 && defect->card <= ql::kHighestCardNo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_command_line(ql::fuzz::arguments_from(data, size, "ql60258-selftest"));
  check_values(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// The panel's command line, read from any arguments as the program gets them (the bytes of argv
// decoded by arguments_keeping_bytes()): every argument's bytes come back unchanged from
// bytes_of(), so a file name in any encoding reaches the file system as given; no crash; options
// it accepts hold together, and what it refuses comes with a text and 0 (help, version) or the
// usage-error status.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kUsageError = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The program has its application object before it reads its command line.
  static QCoreApplication application(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> raw = ql::fuzz::arguments_from(data, size, "ql60258-panel");
  std::vector<const char*> argv;
  for (const std::string& argument : raw) argv.push_back(argument.c_str());
  const QStringList arguments =
      ql::app::arguments_keeping_bytes(static_cast<int>(argv.size()), argv.data());
  QL_FUZZ_REQUIRE(arguments.size() == static_cast<qsizetype>(raw.size()));
  for (std::size_t i = 0; i < raw.size(); ++i) {
    QL_FUZZ_REQUIRE(ql::app::bytes_of(arguments[static_cast<qsizetype>(i)]) == raw[i]);
  }
  const ql::app::ParsedCommandLine parsed = ql::app::parse_command_line(arguments);
  if (!parsed) {
    const ql::app::EarlyExit& early = parsed.error();
    QL_FUZZ_REQUIRE(!early.text.empty());
    QL_FUZZ_REQUIRE(early.exit_code == 0 || early.exit_code == kUsageError);
    return 0;
  }
  const ql::app::Options& options = *parsed;
  QL_FUZZ_REQUIRE(!(options.simulate && options.driver_path));
  QL_FUZZ_REQUIRE(!options.driver_path || !options.driver_path->empty());
  QL_FUZZ_REQUIRE(!options.trace_file || !options.trace_file->empty());
  QL_FUZZ_REQUIRE(!options.log_file || !options.log_file->empty());
  const auto& cards = options.simulated_cards;
  QL_FUZZ_REQUIRE(std::is_sorted(cards.begin(), cards.end()));
  QL_FUZZ_REQUIRE(std::adjacent_find(cards.begin(), cards.end()) == cards.end());
  QL_FUZZ_REQUIRE(options.simulate || (options.faults.empty() && options.defects.empty()));
  for (const auto& defect : options.defects) {
    QL_FUZZ_REQUIRE(std::find(cards.begin(), cards.end(), defect.card) != cards.end());
  }
  return 0;
}

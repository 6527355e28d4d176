// ql60258-soak: the panel as the program builds it (the Qt front end over the window model) on two
// simulated cards in real time, worked for a long time by a replayed operator through its widgets
// (soak_operator.h), with a signal generator on card 0's input IN 00. Every minute it prints the
// time, its resident memory and, per card, the interrupts the card delivered and the panel
// counted; at the end the same with the memory at start, after the first minute and at the end,
// and the growth since the first minute.
//
//   ql60258-soak [--seconds N] [--log FILE]    default 3600 s; run it offscreen:
//                                              QT_QPA_PLATFORM=offscreen
//
// With --log the panel's calls go through a session log to FILE, as the program's do with its
// --log, and the end checks that the log's interrupt rows of each card lost nothing on the way.
//
// Exit status 0 when every card's delivered and counted interrupts are equal, no message box came
// up, the memory grew by no more than allowed and the session log (if any) kept every count; 1
// otherwise; 2 for a bad command line.
#include <QApplication>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/qt/qt_front_end.h"
#include "session_log/log_clock.h"
#include "session_log/session_log.h"
#include "simulator/clock.h"
#include "simulator/simulated_cards.h"
#include "soak/field_signal.h"
#include "soak/log_counters.h"
#include "soak/soak_operator.h"
#include "soak/soak_report.h"
#include "windows/panel_assembly.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Memory may grow by this much between the end of the first minute and the end, and no more:
// the heap in use (what the program holds) by a little noise, the resident size also by what the
// allocator keeps for itself. Under a sanitizer the resident size is reported but not judged: the
// sanitizer's allocator keeps more for itself as the run goes on (about 1 MiB a minute under
// AddressSanitizer with the storm of interrupts, while the heap in use stays flat).
constexpr std::uint64_t kAllowedHeapGrowth = 1024 * 1024;
constexpr std::uint64_t kAllowedResidentGrowth = 8 * 1024 * 1024;
constexpr auto kSampleEvery = 60s;
// The session log sums the counters up once a second: at the end its rows must have reached at
// least what the panel had counted this long before (a margin for a busy machine).
constexpr int kLogMayLagSeconds = 5;

struct Memory {
  std::uint64_t resident = 0;
  std::uint64_t heap = 0;
  static Memory now() { return {ql::soak::resident_bytes(), ql::soak::heap_in_use()}; }
};

// Prints "resident memory: 80.1 MiB at start, 96.8 MiB after the first minute, 97.0 MiB at the
// end (+0.2 MiB)"; the growth counts from the first minute, once the panel has warmed up. False
// when it grew by more than `allowed` (none: not judged).
bool growth_within(const char* what, std::uint64_t at_start, std::uint64_t first_minute,
                   std::uint64_t end, std::optional<std::uint64_t> allowed) {
  const bool grew = end > first_minute;
  const std::uint64_t change = grew ? end - first_minute : first_minute - end;
  std::printf("%s: %s at start, %s after the first minute, %s at the end (%s%s)\n", what,
              ql::soak::mebibytes(at_start).c_str(), ql::soak::mebibytes(first_minute).c_str(),
              ql::soak::mebibytes(end).c_str(), grew ? "+" : "-",
              ql::soak::mebibytes(change).c_str());
  if (allowed && grew && change > *allowed) {
    std::printf("%s grew by more than %s\n", what, ql::soak::mebibytes(*allowed).c_str());
    return false;
  }
  return true;
}

struct SoakOptions {
  std::chrono::seconds duration = 3600s;
  std::optional<std::filesystem::path> log_file;
};

std::optional<SoakOptions> options_from(const std::vector<std::string>& arguments) {
  SoakOptions options;
  for (std::size_t i = 1; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) return std::nullopt;
    const std::string& value = arguments[i + 1];
    if (arguments[i] == "--seconds") {
      long long seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc{} || end != value.data() + value.size() || seconds <= 0) {
        return std::nullopt;
      }
      options.duration = std::chrono::seconds(seconds);
    } else if (arguments[i] == "--log" && !value.empty()) {
      options.log_file = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Checks the session log's interrupt rows against the panel's counters: each card's DIO and TC
// rows form an unbroken chain that ends at most at the final count (the interrupts after the last
// once-a-second summary are not in the log) and at least at the count `lagging` behind (a log
// that stopped summing up falls short). Prints a line per card; false when counts went missing.
bool log_kept_the_counts(const std::filesystem::path& file,
                         const std::vector<ql::soak::CardCounts>& final_counts,
                         const std::vector<ql::soak::CardCounts>& lagging) {
  const auto counters = ql::soak::logged_counters_in(file);
  if (!counters) {
    std::printf("session log: cannot read %s\n", file.string().c_str());
    return false;
  }
  bool kept = true;
  for (const ql::soak::CardCounts& card : final_counts) {
    ql::soak::CardCounts floor{.card = card.card};
    for (const ql::soak::CardCounts& earlier : lagging) {
      if (earlier.card == card.card) floor = earlier;
    }
    const auto dio = ql::soak::counter_of(*counters, card.card, "dio_irq");
    const auto tc = ql::soak::counter_of(*counters, card.card, "tc_irq");
    const bool card_kept = dio.breaks == 0 && tc.breaks == 0 && dio.last <= card.dio_counted &&
                           tc.last <= card.tc_counted && dio.last >= floor.dio_counted &&
                           tc.last >= floor.tc_counted;
    std::printf(
        "session log, card %d: DIO rows reach %lld of %lld counted (%lld %d s before the end), "
        "TC rows reach %lld of %lld (%lld); %llu rows, %llu breaks: %s\n",
        static_cast<int>(card.card), static_cast<long long>(dio.last),
        static_cast<long long>(card.dio_counted), static_cast<long long>(floor.dio_counted),
        kLogMayLagSeconds, static_cast<long long>(tc.last), static_cast<long long>(card.tc_counted),
        static_cast<long long>(floor.tc_counted),
        static_cast<unsigned long long>(dio.rows + tc.rows),
        static_cast<unsigned long long>(dio.breaks + tc.breaks),
        card_kept ? "kept" : "COUNTS LOST");
    kept = kept && card_kept;
  }
  return kept;
}

void print_counts(ql::sim::SimulatedCards& cards, const ql::Global& shared) {
  for (const ql::soak::CardCounts& counts : ql::soak::card_counts(cards, shared)) {
    std::printf("  %s\n", ql::soak::counts_line(counts, true).c_str());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv, argv + argc);
  const std::optional<SoakOptions> options = options_from(arguments);
  if (!options) {
    std::fprintf(stderr, "usage: ql60258-soak [--seconds N] [--log FILE]\n");
    return kUsage;
  }
  QApplication application(argc, argv);

  // The cards first, then the session log, the front end, then the panel: each outlives what uses
  // it.
  ql::sim::SimulatedCards cards({0, 1}, std::make_shared<ql::sim::SteadyClock>(),
                                ql::sim::Delivery::Thread);
  ql::session_log::SystemLogClock log_clock;
  std::unique_ptr<ql::session_log::SessionLog> session_log;
  if (options->log_file) {
    auto opened = ql::session_log::SessionLog::open(
        *options->log_file, cards, {"ql60258-soak", QL_SOAK_VERSION, "simulated cards 0, 1"},
        log_clock);
    if (!opened) {
      std::fprintf(stderr, "ql60258-soak: %s\n", opened.error().message.c_str());
      return kFailed;
    }
    session_log = std::move(opened).value();
  }
  ql::CardDriver& driver = session_log ? session_log->driver() : cards;
  ql::rt::QtFrontEnd front_end;
  ql::PanelAssembly assembly(front_end, front_end, driver);
  ql::soak::FieldSignal field(cards, 0, 0, 250ms);
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&started] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            started);
  };

  std::optional<Memory> first_minute_memory;
  Memory end_memory;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
    const Memory memory = Memory::now();
    if (!first_minute_memory) first_minute_memory = memory;
    std::printf("%lld s: resident %s, heap in use %s\n", static_cast<long long>(elapsed().count()),
                ql::soak::mebibytes(memory.resident).c_str(),
                ql::soak::mebibytes(memory.heap).c_str());
    print_counts(cards, assembly.shared());
    std::fflush(stdout);
  });
  // The counts of the last seconds, oldest first, for the session log's check at the end.
  std::deque<std::vector<ql::soak::CardCounts>> recent_counts;
  QTimer counts_keeper;
  QObject::connect(&counts_keeper, &QTimer::timeout, &counts_keeper, [&] {
    recent_counts.push_back(ql::soak::card_counts(cards, assembly.shared()));
    if (recent_counts.size() > kLogMayLagSeconds) recent_counts.pop_front();
  });
  ql::soak::SoakOperator person(assembly.panel(), front_end, options->duration, [&] {
    end_memory = Memory::now();
    sampler.stop();
    counts_keeper.stop();
  });

  if (!assembly.start()) {
    std::fprintf(stderr, "ql60258-soak: the panel did not start (exit status %d)\n",
                 assembly.runtime().exit_code());
    return kFailed;
  }
  const Memory start_memory = Memory::now();
  std::printf("0 s: resident %s, heap in use %s\n",
              ql::soak::mebibytes(start_memory.resident).c_str(),
              ql::soak::mebibytes(start_memory.heap).c_str());
  std::fflush(stdout);
  sampler.start(std::chrono::milliseconds(kSampleEvery).count());
  if (session_log) counts_keeper.start(1000);
  person.start();
  const int panel_status = QApplication::exec();
  // The panel has closed the driver, so no interrupt is in flight: the counts are final.
  field.stop();
  if (session_log) session_log->end(panel_status);

  std::printf("== after %lld s (%llu operator actions in %llu minutes, %llu field edges)\n",
              static_cast<long long>(elapsed().count()),
              static_cast<unsigned long long>(person.actions()),
              static_cast<unsigned long long>(person.cycles()),
              static_cast<unsigned long long>(field.edges()));
  bool passed = panel_status == 0 && person.missed() == 0;
  if (panel_status != 0) std::printf("the panel ended with status %d\n", panel_status);
  if (person.missed() != 0) {
    std::printf("%llu operator actions found no widget\n",
                static_cast<unsigned long long>(person.missed()));
  }
  const std::vector<ql::soak::CardCounts> final_counts =
      ql::soak::card_counts(cards, assembly.shared());
  for (const ql::soak::CardCounts& counts : final_counts) {
    std::printf("%s\n", ql::soak::counts_line(counts).c_str());
    passed = passed && counts.equal();
  }
  if (session_log) {
    if (session_log->failed()) {
      std::printf("session log: a write failed\n");
      passed = false;
    }
    const std::vector<ql::soak::CardCounts> lagging =
        recent_counts.empty() ? std::vector<ql::soak::CardCounts>{} : recent_counts.front();
    passed = log_kept_the_counts(*options->log_file, final_counts, lagging) && passed;
  }
  for (const std::string& text : person.message_boxes()) {
    std::printf("unexpected message box: %s\n", text.c_str());
    passed = false;
  }
  const Memory first_minute = first_minute_memory.value_or(end_memory);
  const bool judge_resident = !ql::soak::sanitizer_allocator();
  passed = growth_within(
               judge_resident ? "resident memory" : "resident memory (a sanitizer's, not judged)",
               start_memory.resident, first_minute.resident, end_memory.resident,
               judge_resident ? std::optional(kAllowedResidentGrowth) : std::nullopt) &&
           passed;
  passed = growth_within("heap in use", start_memory.heap, first_minute.heap, end_memory.heap,
                         kAllowedHeapGrowth) &&
           passed;
  std::printf("soak: %s\n", passed ? "passed" : "FAILED");
  return passed ? kPassed : kFailed;
}

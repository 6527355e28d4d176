// What the session log costs the user-interface thread: the input monitor's scan (48 point reads
// and reports) and 200 ms of every window timer, each without a log, with a log that has nothing
// to write (every call observed, no row), and with a log that writes a row for eight input changes
// on every scan. The rows go to a real file in the temporary folder, written by the log's own
// thread; the figures are the user-interface thread's time alone.
//
//   build/release/bench/session_log_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "session_log/log_clock.h"
#include "session_log/session_log.h"
#include "simulator/simulated_cards.h"
#include "tests/support/test_time.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"

namespace {

enum class Logging { Off, On };

std::filesystem::path bench_log_file() {
  return std::filesystem::temp_directory_path() /
         ("ql60258_session_log_bench_" + std::to_string(::getpid()) + ".csv");
}

// The panel on untraced cards at time 0, with or without a session log in front of them.
class RunningPanel {
 public:
  explicit RunningPanel(Logging logging) {
    if (logging == Logging::On) {
      auto opened = ql::session_log::SessionLog::open(
          file_, cards_, {"ql60258-panel", "bench", "simulated cards"}, log_clock_);
      if (opened) log_ = std::move(opened).value();
    }
    assembly_ = std::make_unique<ql::PanelAssembly>(window_clock_, messages_,
                                                    log_ ? log_->driver() : cards_);
    assembly_->start();
  }
  ~RunningPanel() {
    assembly_.reset();
    log_.reset();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }

  bool logging_failed() const { return log_ == nullptr || log_->failed(); }
  ql::FrmMain& main() { return assembly_->panel().main(); }
  ql::test::TestTime& time() { return time_; }
  // Puts `value` on the eight inputs of port 0, as a test rig would.
  void set_inputs(std::uint8_t value) { cards_.backdoor().set_field_port(1, 0, value); }

 private:
  std::filesystem::path file_ = bench_log_file();
  ql::rt::VirtualClock window_clock_;
  ql::rt::RecordingMessages messages_;
  std::shared_ptr<ql::sim::ManualClock> card_clock_ = std::make_shared<ql::sim::ManualClock>();
  ql::sim::SimulatedCards cards_{{0, 1}, card_clock_, ql::sim::Delivery::Manual};
  ql::session_log::SystemLogClock log_clock_;
  std::unique_ptr<ql::session_log::SessionLog> log_;
  std::unique_ptr<ql::PanelAssembly> assembly_;
  ql::test::TestTime time_{*card_clock_, window_clock_, &cards_};
};

void BM_MonitorScan(benchmark::State& state) {
  RunningPanel running(static_cast<Logging>(state.range(0)));
  for (auto _ : state) running.main().scan_inputs();
  state.SetLabel(state.range(0) != 0 ? "logged, no change" : "no log");
}
BENCHMARK(BM_MonitorScan)->Arg(0)->Arg(1);

// Eight inputs flip before every scan, so the logged scan writes eight rows. The port has no
// debounce here ("No Debounce" is the card's power-up setting; start-up chose 100 Hz, so the
// step below lets 10 ms pass before the scan).
void BM_MonitorScanWithChanges(benchmark::State& state) {
  RunningPanel running(static_cast<Logging>(state.range(0)));
  std::uint8_t inputs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    inputs = static_cast<std::uint8_t>(~inputs);
    running.set_inputs(inputs);
    running.time().advance(10, 10);
    state.ResumeTiming();
    running.main().scan_inputs();
  }
  if (running.logging_failed() && state.range(0) != 0) state.SkipWithError("the log failed");
  state.SetLabel(state.range(0) != 0 ? "logged, 8 rows a scan" : "no log");
}
BENCHMARK(BM_MonitorScanWithChanges)->Arg(0)->Arg(1);

// 200 ms of panel time: a monitor tick, an interrupt refresh and two timer window ticks, with
// the log's once-a-second summary every fifth iteration.
void BM_WindowTimersFor200Ms(benchmark::State& state) {
  RunningPanel running(static_cast<Logging>(state.range(0)));
  for (auto _ : state) running.time().advance(200, 200);
  state.SetLabel(state.range(0) != 0 ? "logged" : "no log");
}
BENCHMARK(BM_WindowTimersFor200Ms)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

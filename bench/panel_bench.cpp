// How much the panel's periodic work costs on the simulated cards: the 200 ms input monitor (48
// point reads and reports), the 200 ms interrupt refresh, the 100 ms timer monitor, and one
// serviced interrupt. The ticks run through the window model exactly as in the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/global_state.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "simulator/simulated_cards.h"
#include "tests/support/test_time.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"

namespace {

// The panel as the window tests build it, on untraced cards.
struct RunningPanel {
  RunningPanel() { assembly.start(); }

  ql::rt::VirtualClock window_clock;
  ql::rt::RecordingMessages messages;
  std::shared_ptr<ql::sim::ManualClock> card_clock = std::make_shared<ql::sim::ManualClock>();
  ql::sim::SimulatedCards cards{{0, 1}, card_clock, ql::sim::Delivery::Manual};
  ql::PanelAssembly assembly{window_clock, messages, cards};
  ql::test::TestTime time{*card_clock, window_clock, &cards};
};

// 200 ms of panel time per iteration in one step of both clocks, so each window timer ticks at
// its own rate and the figure is the windows' own work: a monitor tick plus a refresh plus two
// timer monitor ticks (no interrupt is linked, so the order within the step does not matter).
void BM_WindowTimersFor200Ms(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.time.advance(200, 200);
  state.SetLabel("per 200 ms of panel time");
}
BENCHMARK(BM_WindowTimersFor200Ms);

void BM_InputMonitorScan(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.assembly.panel().main().scan_inputs();
  state.SetItemsProcessed(state.iterations() * ql::kPointCount);
}
BENCHMARK(BM_InputMonitorScan);

void BM_IrqService(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) benchmark::DoNotOptimize(ql::irq_service(1));
}
BENCHMARK(BM_IrqService);

}  // namespace

BENCHMARK_MAIN();

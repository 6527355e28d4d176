// How much the panel's periodic work costs on the simulated cards: the 200 ms input monitor (48
// point reads and reports), the 200 ms interrupt refresh, the 100 ms timer monitor, and one
// serviced interrupt. The ticks run through the window model exactly as in the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "runtime/testing/test_backend.h"
#include "simulator/simulated_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/timer/t_c_simple.h"

namespace {

struct RunningPanel {
  RunningPanel() { panel.start(); }

  ql::rt::TestBackend backend;
  std::shared_ptr<ql::sim::ManualClock> clock = std::make_shared<ql::sim::ManualClock>();
  ql::sim::SimulatedCards cards{{0, 1}, clock, ql::sim::Delivery::Manual};
  ql::DriverLink link{cards};
  ql::Panel panel{backend.runtime, cards, link.shared()};
};

// One virtual millisecond per iteration, so each window timer ticks at its own rate; the figure
// per 200 ms is the cost of a monitor tick plus a refresh plus two timer monitor ticks.
void BM_WindowTimersFor200Ms(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) {
    running.clock->advance(std::chrono::milliseconds(200));
    running.backend.clock.advance(200);
  }
  state.SetLabel("per 200 ms of panel time");
}
BENCHMARK(BM_WindowTimersFor200Ms);

void BM_InputMonitorScan(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.panel.main().scan_inputs();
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

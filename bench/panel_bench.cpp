// What the panel's periodic work costs beyond the driver calls it makes. Each figure divides the
// CPU time of the panel's work, run through the window model exactly as in the program (a timer
// tick goes through Runtime::timer_due and its dispatch), by the time of the same driver calls made
// bare, on the same simulated cards in the same run:
//
//   input-monitor tick         / its 48 QL60258_point_read calls
//   Timer window monitor tick  / its 2 QL60258_TC_read calls
//   Interrupt window refresh   / its 2 QL60258_IRQ_status_read calls
//   irq_service                / the same 2 status reads
//   AUTO tick (steady state)   / its 2 QL60258_point_set calls
//   200 ms of every timer      / the 54 calls they make
//   a traced call (file sink)  / the same call untraced
//
// The cards run on real time (SteadyClock), as in the program; the windows' timers only tick when
// a benchmark ticks them.
//
//   build/release/bench/panel_bench      (each benchmark 9 x 0.1 s, interleaved; medians)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ratio_report.h"
#include "core/global_state.h"
#include "driver/call_trace.h"
#include "driver/trace_sink.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "simulator/simulated_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace {

using ql::CardNo;

// The panel after start-up on cards 0 and 1; the selector and card_no name card 1.
struct RunningPanel {
  RunningPanel() { assembly.start(); }

  ql::FrmMain& main() { return assembly.panel().main(); }
  ql::FrmInterrupt& interrupt() { return assembly.panel().interrupt(); }
  ql::TcSimple& timer() { return assembly.panel().timer(); }
  // One tick of a window timer, as the toolkit delivers it.
  void tick(ql::rt::Timer& timer) { assembly.runtime().timer_due(timer); }

  ql::rt::VirtualClock window_clock;
  ql::rt::RecordingMessages messages;
  ql::sim::SimulatedCards cards{
      {0, 1}, std::make_shared<ql::sim::SteadyClock>(), ql::sim::Delivery::Manual};
  ql::PanelAssembly assembly{window_clock, messages, cards};
};

constexpr CardNo kCard = 1;

void point_reads(ql::CardDriver& driver) {
  std::int16_t state = 0;
  for (int n = 0; n < ql::kPointCount; ++n) {
    benchmark::DoNotOptimize(
        driver.QL60258_point_read(kCard, static_cast<std::int16_t>(n / ql::kBitsPerPort),
                                  static_cast<std::int16_t>(n % ql::kBitsPerPort), &state));
  }
  benchmark::DoNotOptimize(state);
}

void status_reads(ql::CardDriver& driver) {
  std::int16_t word = 0;
  benchmark::DoNotOptimize(driver.QL60258_IRQ_status_read(kCard, ql::kStatusDio, &word));
  benchmark::DoNotOptimize(driver.QL60258_IRQ_status_read(kCard, ql::kStatusTc, &word));
  benchmark::DoNotOptimize(word);
}

void counter_reads(ql::CardDriver& driver) {
  std::int32_t value = 0;
  benchmark::DoNotOptimize(driver.QL60258_TC_read(kCard, ql::kTcTimer, &value));
  benchmark::DoNotOptimize(driver.QL60258_TC_read(kCard, ql::kTcPreload, &value));
  benchmark::DoNotOptimize(value);
}

// ---- The input monitor

void BM_MonitorTick(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.tick(running.main().Timer1);
}
BENCHMARK(BM_MonitorTick);

void BM_Bare48PointReads(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) point_reads(running.cards);
}
BENCHMARK(BM_Bare48PointReads);

// ---- The Timer window's monitor

void BM_TimerMonitorTick(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.tick(running.timer().Timer1);
}
BENCHMARK(BM_TimerMonitorTick);

void BM_BareCounterReads(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) counter_reads(running.cards);
}
BENCHMARK(BM_BareCounterReads);

// ---- The Interrupt window's refresh and the interrupt service routine

// No interrupt is linked, so every refresh reads both status words from the card.
void BM_InterruptRefresh(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.tick(running.interrupt().Timer1);
}
BENCHMARK(BM_InterruptRefresh);

void BM_IrqService(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) benchmark::DoNotOptimize(ql::irq_service(kCard));
}
BENCHMARK(BM_IrqService);

void BM_BareStatusReads(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) status_reads(running.cards);
}
BENCHMARK(BM_BareStatusReads);

// ---- The AUTO walk

// From the second tick on, a tick moves the single high output one point on: two point writes.
void BM_AutoTick(benchmark::State& state) {
  RunningPanel running;
  running.main().chkAuto.user_click();
  running.tick(running.main().tmrAuto);
  for (auto _ : state) running.tick(running.main().tmrAuto);
}
BENCHMARK(BM_AutoTick);

void BM_BareTwoPointWrites(benchmark::State& state) {
  RunningPanel running;
  int point = 0;
  for (auto _ : state) {
    const int next = (point + 1) % ql::kPointCount;
    benchmark::DoNotOptimize(
        running.cards.QL60258_point_set(kCard, static_cast<std::int16_t>(point / ql::kBitsPerPort),
                                        static_cast<std::int16_t>(point % ql::kBitsPerPort), 0));
    benchmark::DoNotOptimize(
        running.cards.QL60258_point_set(kCard, static_cast<std::int16_t>(next / ql::kBitsPerPort),
                                        static_cast<std::int16_t>(next % ql::kBitsPerPort), 1));
    point = next;
  }
}
BENCHMARK(BM_BareTwoPointWrites);

// ---- Every timer together

// 200 ms of window time: a monitor tick, a refresh and two Timer window ticks.
void BM_WindowTimersFor200Ms(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) running.window_clock.advance(200);
}
BENCHMARK(BM_WindowTimersFor200Ms);

void BM_BareCallsFor200Ms(benchmark::State& state) {
  RunningPanel running;
  for (auto _ : state) {
    point_reads(running.cards);
    status_reads(running.cards);
    counter_reads(running.cards);
    counter_reads(running.cards);
  }
}
BENCHMARK(BM_BareCallsFor200Ms);

// ---- The call trace

std::filesystem::path trace_file() {
  return std::filesystem::temp_directory_path() /
         ("ql60258_panel_bench_trace_" + std::to_string(::getpid()) + ".txt");
}

void BM_TracedPointRead(benchmark::State& state) {
  RunningPanel running;
  const std::filesystem::path path = trace_file();
  auto sink = ql::FileTraceSink::open(path);
  if (!sink) {
    state.SkipWithError(sink.error().c_str());
    return;
  }
  ql::TracingDriver traced(running.cards, *sink.value());
  std::int16_t value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(traced.QL60258_point_read(kCard, 2, 3, &value));
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_TracedPointRead);

void BM_BarePointRead(benchmark::State& state) {
  RunningPanel running;
  std::int16_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(running.cards.QL60258_point_read(kCard, 2, 3, &value));
  }
}
BENCHMARK(BM_BarePointRead);

}  // namespace

int main(int argc, char** argv) {
  return ql::bench::run_with_ratios(
      argc, argv,
      {
          {"BM_MonitorTick", "BM_Bare48PointReads", "input-monitor tick / 48 bare point reads",
           1.5},
          {"BM_TimerMonitorTick", "BM_BareCounterReads",
           "Timer window monitor tick / 2 bare TC reads", 1.5},
          {"BM_InterruptRefresh", "BM_BareStatusReads",
           "Interrupt window refresh / 2 bare status reads", 1.5},
          {"BM_IrqService", "BM_BareStatusReads", "irq_service / 2 bare status reads", 1.2},
          {"BM_AutoTick", "BM_BareTwoPointWrites", "AUTO tick / 2 bare point writes", {}},
          {"BM_WindowTimersFor200Ms",
           "BM_BareCallsFor200Ms",
           "200 ms of window timers / their 54 bare calls",
           {}},
          {"BM_TracedPointRead", "BM_BarePointRead", "point read traced to a file / untraced", {}},
      });
}

// The panel under an interrupt storm: is it still responsive, does it count every interrupt, does
// its memory stay put?
//
// The real panel (window model, Qt front end, all three windows shown) runs on simulated cards 0
// and 1 on real time, with the cards' own delivery thread, and an operator script set up through
// the model's user actions (exactly what clicks and typing do) drives card 1, the current card,
// through four phases:
//   TC, guarded     TC interrupts and the interrupt link on, then the smallest time constant the
//                   interrupt-rate rule lets through (65536, one interrupt every 65.5 ms), timer
//                   started; the AUTO walk on.
//   TC, unguarded   the TC mask off, time constant 0 set (the rule applies only while TC
//                   interrupts are on), the TC mask on again: a terminal count every microsecond,
//                   so interrupts come as fast as they are serviced; AUTO on.
//   DIO             AUTO off (it holds port 0 in output mode, where the card counts no edge), the
//                   timer stopped; port 0 in input mode without debounce, port 3 in output mode,
//                   all eight DIO mask bits ticked; a rig thread toggles port 3's latch, which the
//                   loopback plug puts on port 0's inputs, every 20 us.
//   everything      the unguarded TC storm and the DIO rig together.
// A probe timer (10 ms, on the user-interface thread) measures how late the event loop answers.
// At the end the link is switched off and the panel's counters (dio_irq_count + tc_irq_count of
// card 1) are compared with the simulator's count of delivered interrupts: they must be equal.
//
//   build/release/bench/storm_bench [--seconds N]      (N seconds a phase, default 20)
// It runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xcb with a display).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/global_state.h"
#include "runtime/qt/qt_front_end.h"
#include "simulator/simulated_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace {

constexpr ql::CardNo kCard = 1;
constexpr int kProbeMs = 10;

double resident_mib() {
  std::ifstream file("/proc/self/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Lets the event loop run for `ms` milliseconds (timers, the probe, painting).
void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// How late a 10 ms timer on the user-interface thread fires: each gap between two timeouts
// beyond 10 ms.
class LatenessProbe {
 public:
  LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (clock_.isValid()) lateness_ms_.push_back(clock_.nsecsElapsed() / 1e6 - kProbeMs);
      clock_.start();
    });
    timer_.start(kProbeMs);
  }
  // The lateness seen since the last call, sorted.
  std::vector<double> take() {
    std::vector<double> taken;
    taken.swap(lateness_ms_);
    std::sort(taken.begin(), taken.end());
    return taken;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<double> lateness_ms_;
};

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return std::max(0.0, sorted[index]);
}

// Toggles port 3's latch of card 1 from a thread of its own, as a signal source on the loopback
// plug would; each rise of port 0's inputs is a counted edge on all eight of them.
class LoopbackRig {
 public:
  explicit LoopbackRig(ql::CardDriver& cards) : cards_(cards) {}
  ~LoopbackRig() { stop(); }

  void start() {
    running_ = true;
    thread_ = std::thread([this] {
      std::int16_t value = 0;
      while (running_) {
        value = static_cast<std::int16_t>(value ^ 0xFF);
        cards_.QL60258_port_set(kCard, 3, value);
        ++writes_;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  std::uint64_t writes() const { return writes_; }

 private:
  ql::CardDriver& cards_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> writes_{0};
};

// The interrupts card 1 has delivered since the cards were made, as its back door counts them.
std::uint64_t delivered(ql::sim::SimulatedCards& cards) {
  const auto snapshot = cards.backdoor().inspect(kCard);
  return snapshot ? snapshot->interrupts_delivered : 0;
}

struct Counts {
  std::uint64_t delivered = 0;
  std::uint64_t counted = 0;
};

class Storm {
 public:
  Storm() : assembly_(front_end_, front_end_, cards_), rig_(cards_) {}

  bool start() {
    if (!assembly_.start()) return false;
    main().Interrupt.user_click();
    main().Timer.user_click();
    return true;
  }

  ql::FrmMain& main() { return assembly_.panel().main(); }
  ql::FrmInterrupt& interrupt() { return assembly_.panel().interrupt(); }
  ql::TcSimple& timer() { return assembly_.panel().timer(); }
  LoopbackRig& rig() { return rig_; }

  Counts counts() {
    const ql::Global& g = assembly_.shared();
    const auto slot = static_cast<std::size_t>(kCard);
    return {delivered(cards_), static_cast<std::uint64_t>(g.dio_irq_count[slot].load()) +
                                   static_cast<std::uint64_t>(g.tc_irq_count[slot].load())};
  }

  void set_time_constant(const std::string& text) {
    timer().reload_value0.user_edit(text);
    timer().Cmd_set0.user_click();
  }

  void select(ql::rt::ListSelector& selector, int entry) {
    if (selector.list_index_now() != entry) selector.user_select(entry);
  }
  void set_box(ql::rt::CheckBox& box, int value) {
    if (box.value_now() != value) box.user_click();
  }

 private:
  ql::rt::QtFrontEnd front_end_;
  ql::sim::SimulatedCards cards_{{0, kCard}};
  ql::PanelAssembly assembly_;
  LoopbackRig rig_;
};

// Prints the phase's line and returns its p99 lateness.
double report_phase(const char* name, int seconds, LatenessProbe& probe, const Counts& from,
                    const Counts& to, double rss) {
  const std::vector<double> lateness = probe.take();
  const double delivered_per_s = static_cast<double>(to.delivered - from.delivered) / seconds;
  const double counted_per_s = static_cast<double>(to.counted - from.counted) / seconds;
  std::printf("  %-14s %10.0f %10.0f %8.2f %8.2f %8.2f %8.1f\n", name, delivered_per_s,
              counted_per_s, percentile(lateness, 0.5), percentile(lateness, 0.99),
              lateness.empty() ? 0.0 : lateness.back(), rss);
  std::fflush(stdout);
  return percentile(lateness, 0.99);
}

int shown_windows() {
  int shown = 0;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->isWindow()) ++shown;
  }
  return shown;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The real widgets, painted into memory: no display is needed and none is disturbed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  int seconds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
  }

  Storm storm;
  if (!storm.start()) {
    std::fprintf(stderr, "storm_bench: the panel did not start\n");
    return 1;
  }
  LatenessProbe probe;
  run_for(1000);
  probe.take();

  std::printf(
      "Interrupt storm on simulated card %d, %d windows shown (%s platform), %d s a phase\n", kCard,
      shown_windows(), qPrintable(QApplication::platformName()), seconds);
  std::printf("load average at the start: %s\n", load_average().c_str());
  std::printf("  %-14s %10s %10s %8s %8s %8s %8s\n", "phase", "deliver/s", "counted/s", "p50 ms",
              "p99 ms", "max ms", "RSS MiB");
  std::vector<double> rss_samples;
  double worst_p99 = 0;
  const auto phase = [&](const char* name) {
    const Counts from = storm.counts();
    for (int s = 0; s < seconds; ++s) {
      run_for(1000);
      rss_samples.push_back(resident_mib());
    }
    worst_p99 = std::max(
        worst_p99, report_phase(name, seconds, probe, from, storm.counts(), rss_samples.back()));
  };

  // TC interrupts at the smallest time constant the interrupt-rate rule admits.
  storm.set_box(storm.interrupt().tc1, 1);
  storm.set_box(storm.interrupt().enable_irq, 1);
  storm.set_time_constant("65536");
  storm.timer().start_tc.user_click();
  storm.set_box(storm.main().chkAuto, 1);
  phase("TC, guarded");

  // Time constant 0, set while the TC mask is off, where the rule does not apply.
  storm.set_box(storm.interrupt().tc1, 0);
  storm.set_time_constant("0");
  storm.set_box(storm.interrupt().tc1, 1);
  phase("TC, unguarded");

  // DIO interrupts from the loopback plug: port 3 drives port 0, every mask bit ticked.
  storm.set_box(storm.main().chkAuto, 0);
  storm.timer().stop_tc.user_click();
  storm.set_box(storm.interrupt().tc1, 0);
  storm.select(storm.main().switch_[0], 0);
  storm.select(storm.main().switch_[3], 1);
  storm.select(storm.main().cboDebounce[0], 0);
  for (auto& box : storm.interrupt().dio_in) storm.set_box(*box, 1);
  storm.rig().start();
  phase("DIO");

  // Started while the TC mask is off, as above: with it on, Start refuses time constant 0.
  storm.timer().start_tc.user_click();
  storm.set_box(storm.interrupt().tc1, 1);
  phase("everything");

  // Quiet: the link off, the rig stopped, the last call allowed to return; then count.
  storm.rig().stop();
  storm.set_box(storm.interrupt().enable_irq, 0);
  run_for(500);
  const Counts end = storm.counts();
  std::printf("load average at the end: %s\n", load_average().c_str());

  const double rss_first = rss_samples.empty() ? 0 : rss_samples.front();
  const double rss_last = rss_samples.empty() ? 0 : rss_samples.back();
  const double rss_max =
      rss_samples.empty() ? 0 : *std::max_element(rss_samples.begin(), rss_samples.end());
  std::printf("\nFigures:\n");
  std::printf("  interrupts delivered by the card %llu, counted by the panel %llu: %s\n",
              static_cast<unsigned long long>(end.delivered),
              static_cast<unsigned long long>(end.counted),
              end.delivered == end.counted ? "equal" : "MISMATCH");
  std::printf(
      "  memory over %d s: %.1f MiB after the first second, %.1f MiB at the end, "
      "%.1f MiB at most (growth %.1f MiB)\n",
      4 * seconds, rss_first, rss_last, rss_max, rss_last - rss_first);
  std::printf("  the DIO rig wrote port 3 %llu times\n",
              static_cast<unsigned long long>(storm.rig().writes()));
  std::printf("  worst p99 lateness %.2f ms (goal < 50 ms with all three windows shown): %s\n",
              worst_p99, worst_p99 < 50 ? "met" : "NOT met");
  storm.main().Quit.user_click();
  return end.delivered == end.counted ? 0 : 1;
}

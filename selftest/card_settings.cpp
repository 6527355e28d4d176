/*
 * Saves the card state the self-test changes and puts it back. read_settings reads it all,
 * throwing at the first failing routine, and notes when the timer count was read. restore_settings
 * writes it back in an order that keeps the card quiet: the interrupt, timer and masks go off
 * before modes and outputs change, then, after a settle wait, the status words are read to clear
 * them before masks, polarity and timer return. Steps runs each routine on its own, so one failure
 * does not stop the rest, and collects the failures and the mismatches found when everything
 * readable is read back.
 */
#include "selftest/card_settings.h"

#include "selftest/report_text.h"

#include <algorithm>
#include <functional>

namespace ql::selftest {

namespace {

// The longest debounce filter time (code 1, 100 Hz) and a margin: after this, every input shows
// its line and no edge is still on its way to the interrupt logic.
constexpr Micros kSettleTime{15'000};

// Bit `port` of the configuration word set means output mode: config 0b101 puts ports 0 and 2 in
// output mode.
bool output_mode(int config, int port) {
  return (config >> port & 1) != 0;
}

// Where a down counter from `count`, reloading from `preload` after 0, stands `ticks` later.
std::uint32_t count_after(std::uint32_t count, std::uint32_t preload, std::uint64_t ticks) {
  // A reload takes one tick, so the cycle is preload + 1 long: for count 5, preload 9 and 20
  // ticks, 5 ticks reach 0, after_reload = 14, 14 % 10 = 4, giving 9 - 4 = 5. The 64-bit sum keeps
  // preload 0xFFFFFFFF from wrapping to 0.
  if (ticks <= count) return static_cast<std::uint32_t>(count - ticks);
  const std::uint64_t after_reload = ticks - count - 1;
  return static_cast<std::uint32_t>(preload - after_reload % (std::uint64_t{preload} + 1));
}

// Runs every step even when one fails, and keeps the failures.
class Steps {
 public:
  // Only DriverFailure is caught; any other exception still leaves the restore.
  void run(const std::function<void()>& step) {
    try {
      step();
    } catch (const DriverFailure& failure) {
      problems.push_back(failure.text());
    }
  }
  void expect(const std::string& what, std::uint32_t found, std::uint32_t expected) {
    if (found != expected) {
      problems.push_back(what + " reads " + hex(found) + ", was " + hex(expected));
    }
  }
  std::vector<std::string> problems;
};

}  // namespace

CardSettings read_settings(CardIo& io, Pace& pace) {
  CardSettings settings;
  settings.config = io.config_read();
  for (int port = 0; port < kPortCount; ++port) {
    // Input ports keep 0 in outputs, since their latch cannot be read.
    if (output_mode(settings.config, port)) settings.outputs[port] = io.port_read(port);
    settings.debounce[port] = io.debounce_read(port);
  }
  settings.dio_mask = io.mask_read(kIrqDio);
  settings.tc_mask = io.mask_read(kIrqTc);
  settings.polarity = io.polarity_read();
  // Bit 0 of the timer/counter control register is the running bit.
  settings.timer_running = (io.tc_read(kTcControl) & 1) != 0;
  settings.preload = io.tc_read(kTcPreload);
  settings.count = io.tc_read(kTcTimer);
  // Taken right after the count is read, so that the elapsed time the restore adds covers only the
  // time since.
  settings.count_read_at = pace.now();
  settings.interrupt_enabled = io.status_read(kStatusEnable) == 1;
  return settings;
}

std::vector<std::string> restore_settings(CardIo& io, Pace& pace, const CardSettings& settings,
                                          bool disable_interrupt) {
  Steps steps;
  // Goes first so that none of the changes below raises an interrupt.
  if (disable_interrupt) steps.run([&] { io.disable(); });
  // Timer and both masks off before modes and outputs change, so that the edges those changes make
  // raise nothing.
  steps.run([&] { io.timer_stop(); });
  steps.run([&] { io.mask_set(kIrqDio, 0); });
  steps.run([&] { io.mask_set(kIrqTc, 0); });
  steps.run([&] { io.config_set(settings.config); });
  for (int port = 0; port < kPortCount; ++port) {
    steps.run([&] { io.port_set(port, settings.outputs[port]); });
    steps.run([&] { io.debounce_set(port, settings.debounce[port]); });
  }
  // The status words are read only after the settle time, so that events from edges still arriving
  // are cleared too.
  pace.sleep_for(kSettleTime);
  steps.run([&] { io.status_read(kStatusDio); });
  steps.run([&] { io.status_read(kStatusTc); });
  steps.run([&] { io.polarity_set(settings.polarity); });
  steps.run([&] { io.mask_set(kIrqDio, settings.dio_mask); });
  steps.run([&] { io.mask_set(kIrqTc, settings.tc_mask); });
  steps.run([&] { io.tc_set(kTcPreload, settings.preload); });
  steps.run([&] {
    std::uint32_t count = settings.count;
    // For a running timer, the microseconds elapsed since the read are passed as the tick count,
    // never negative, and the timer is started only after the new count is written.
    if (settings.timer_running) {
      const auto elapsed = std::max<std::int64_t>(0, (pace.now() - settings.count_read_at).count());
      count = count_after(settings.count, settings.preload, static_cast<std::uint64_t>(elapsed));
    }
    io.tc_set(kTcTimer, count);
    if (settings.timer_running) io.timer_start();
  });

  // Read back what can be read.
  steps.run([&] { steps.expect("configuration word", io.config_read(), settings.config); });
  for (int port = 0; port < kPortCount; ++port) {
    const std::string name = "port " + std::to_string(port);
    if (output_mode(settings.config, port)) {
      steps.run(
          [&] { steps.expect(name + " outputs", io.port_read(port), settings.outputs[port]); });
    }
    steps.run([&] {
      steps.expect(name + " debounce code", io.debounce_read(port), settings.debounce[port]);
    });
  }
  steps.run([&] { steps.expect("DIO interrupt mask", io.mask_read(kIrqDio), settings.dio_mask); });
  steps.run([&] { steps.expect("TC interrupt mask", io.mask_read(kIrqTc), settings.tc_mask); });
  steps.run([&] { steps.expect("DIO polarity", io.polarity_read(), settings.polarity); });
  steps.run([&] {
    // The bool widens to 0 or 1, matching the masked bit.
    steps.expect("TC_CONTROL running bit", io.tc_read(kTcControl) & 1, settings.timer_running);
  });
  steps.run([&] { steps.expect("PRELOAD", io.tc_read(kTcPreload), settings.preload); });
  // A running count keeps moving, so it is read back only for a stopped timer.
  if (!settings.timer_running) {
    steps.run([&] { steps.expect("TIMER", io.tc_read(kTcTimer), settings.count); });
  }
  steps.run([&] {
    steps.expect("interrupt enable state", io.status_read(kStatusEnable),
                 settings.interrupt_enabled ? 1 : 0);
  });
  return steps.problems;
}

}  // namespace ql::selftest

// What every check works with: the card's routines, the pace, the stop request, and the waits.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "selftest/card_io.h"
#include "selftest/pace.h"

namespace ql::selftest {

// Thrown by a wait when the run is asked to stop (SIGINT); the check runner catches it.
struct Interrupted {};

// The loopback test plug joins port p and port p + kPortPairs, bit for bit: 0-3, 1-4, 2-5.
inline constexpr int kPortPairs = kPortCount / 2;

// The port the plug joins `port` with.
constexpr int partner_port(int port) {
  return (port + kPortPairs) % kPortCount;
}

// Lines of the loopback plug (bit b of the pair p, p+3) that passed the port checks; the later
// checks use only these, so that a fault of a line fails the port check alone.
struct GoodLines {
  std::array<std::uint8_t, kPortPairs> of_pair = {0xFF, 0xFF, 0xFF};
  std::uint8_t of_port(int port) const { return of_pair[port % kPortPairs]; }
};

struct RunSettings {
  bool quick = false;  // leave out the timing measurements
};

class CheckContext {
 public:
  CheckContext(CardIo& io, Pace& pace, const std::atomic<bool>& stop, const RunSettings& settings)
      : io(io), pace(pace), stop(stop), settings(settings) {}

  CardIo& io;
  Pace& pace;
  const std::atomic<bool>& stop;
  const RunSettings& settings;
  GoodLines good_lines;
  // The counter's rate as the counter check measured it, in ticks per microsecond (0: none).
  double measured_counter_rate = 0;
  // The card's interrupt was enabled before the test began: the interrupt checks leave it alone.
  bool interrupt_in_use = false;

  Micros now() { return pace.now(); }

  // Both interrupt masks off: the edges a check makes on the inputs of port 0 then raise nothing,
  // not even in a routine another program may have linked.
  void quiet_interrupts() {
    io.mask_set(kIrqDio, 0);
    io.mask_set(kIrqTc, 0);
  }

  // Lets `span` pass; throws Interrupted when the run is asked to stop.
  void sleep(Micros span) {
    if (stop.load()) throw Interrupted{};
    pace.sleep_for(span);
    if (stop.load()) throw Interrupted{};
  }

  // Polls `condition` every `poll` until it holds (true) or `limit` has passed (false).
  template <typename Condition>
  bool wait_until(Micros limit, Condition condition, Micros poll = Micros{100}) {
    const Micros deadline = now() + limit;
    while (true) {
      if (condition()) return true;
      const Micros left = deadline - now();
      if (left <= Micros{0}) return false;
      sleep(std::min(poll, left));
    }
  }
};

}  // namespace ql::selftest

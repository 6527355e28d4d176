// Faults of the card itself, for showing that a test finds them: a simulated card with a defect
// behaves through every driver routine as a card with that fault on the bench would.
//
// Points are named as on the card's connector: port p, bit b. Each point has an output driver,
// which puts the port's latch on the pin while the port is in output mode, and an input stage,
// through which everything that reads the pin sees it (the debounce filter and the interrupt logic
// of an input port, and the read-back of an output port). The loopback plug joins the pins of
// port p and port p+3 bit for bit; each of these 24 joins is a line.
//
//   stuck at 0 / 1, output side   the driver always puts that level on the pin (while the port
//                                 drives); the partner input and the port's own read-back see it
//   stuck at 0 / 1, input side    the input stage always passes that level, whatever the pin
//   bridged, output side          two drivers of one port shorted: both pins carry the wired-AND
//                                 (or wired-OR) of the two latch bits while the port drives
//   bridged, input side           two input stages of one port shorted: both pass the wired-AND
//                                 (or wired-OR) of the two pins
//   open line                     the line's wire is cut: a port in input mode reads 0 on that bit
//                                 when its partner drives; each side still reads back its own pin
//   no DIO interrupt              an input of port 0 whose edges never set its status bit
//   counter fast / slow           the timer/counter runs at 1 MHz plus / minus a whole percentage
//   no TC interrupt               terminal counts never set the TC status word
//
// A card may have any number of defects. Along the signal's way: on the output side stuck drivers
// act before bridges, on the input side bridges before stuck stages. A later stuck-at on the same
// point replaces an earlier one; a later counter rate replaces an earlier one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "driver/card_driver.h"

namespace ql::sim {

enum class DefectKind {
  kStuckAt0,
  kStuckAt1,
  kBridgeAnd,
  kBridgeOr,
  kOpenLine,
  kNoDioInterrupt,
  kCounterFast,
  kCounterSlow,
  kNoTcInterrupt,
};

enum class Side { kInput, kOutput };

// One defect. Which fields count depends on the kind:
//   stuck-at        side, port, bit
//   bridged         side, port, bit, other_bit (another bit of the same port)
//   open line       port, bit (either end of the line)
//   no DIO irq      bit (input `bit` of port 0)
//   counter rate    percent, 1..99
//   no TC irq       nothing
struct Defect {
  DefectKind kind = DefectKind::kStuckAt0;
  Side side = Side::kInput;
  int port = 0;
  int bit = 0;
  int other_bit = 0;
  int percent = 0;

  bool operator==(const Defect&) const = default;
};

// True when every field the kind uses is in range.
bool valid(const Defect& defect);

class CardDefects {
 public:
  // Adds a defect; false (changing nothing) when it is not valid.
  bool add(const Defect& defect);
  void clear() { *this = CardDefects{}; }

  // The levels the drivers of `port` put on its pins while the port drives `latch`.
  std::uint8_t driven(int port, std::uint8_t latch) const;
  // The bits of `port` whose line to the partner port is cut.
  std::uint8_t open_bits(int port) const;
  // What the input stage of `port` passes on from the levels on its pins.
  std::uint8_t sensed(int port, std::uint8_t pins) const;
  // Inputs of port 0 whose edges never set a DIO status bit.
  std::uint8_t dead_dio_inputs() const { return dead_dio_inputs_; }
  bool tc_interrupt_dead() const { return tc_interrupt_dead_; }
  // The counter's rate in percent of 1 MHz (100 on a good card).
  int counter_rate_percent() const { return counter_rate_percent_; }

 private:
  // The loopback plug joins port p and port p + kPortPairs.
  static constexpr int kPortPairs = kPortCount / 2;

  struct Bridge {
    Side side;
    int port;
    std::uint8_t bits;  // the two bridged bits
    bool wired_and;
  };
  struct StuckBits {
    std::array<std::uint8_t, kPortCount> at0{};
    std::array<std::uint8_t, kPortCount> at1{};
    std::uint8_t apply(int port, std::uint8_t levels) const;
  };
  static std::uint8_t apply_bridges(const std::vector<Bridge>& bridges, Side side, int port,
                                    std::uint8_t levels);

  StuckBits output_stuck_;
  StuckBits input_stuck_;
  std::vector<Bridge> bridges_;
  std::array<std::uint8_t, kPortPairs> open_lines_{};  // by line pair 0-3, 1-4, 2-5
  std::uint8_t dead_dio_inputs_ = 0;
  bool tc_interrupt_dead_ = false;
  int counter_rate_percent_ = 100;
};

}  // namespace ql::sim

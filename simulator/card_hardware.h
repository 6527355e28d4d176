// One simulated QL-60258 card: its ports, the loopback plug, debounce, DIO interrupt logic and
// timer/counter, as registers that change with time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "driver/card_driver.h"
#include "simulator/card_registers.h"
#include "simulator/debounce_filter.h"
#include "simulator/defects.h"
#include "simulator/timer_counter.h"

namespace ql::sim {

// The card's state at power-up: every port in input mode, latches, field inputs, masks and
// polarity 0, debounce code 0 ("No Debounce"), the timer stopped with preload and count 0, both
// status words 0.
//
// Ports. Bit p of the configuration word puts port p in output mode (1) or input mode (0). Each
// port has an output latch that the card keeps in either mode; a port in output mode drives its
// pins from the latch.
//
// Field wiring: the card carries a loopback test plug that joins port p and port p+3 (0-3, 1-4,
// 2-5). The line that a port in input mode sees is its partner's latch when the partner is in
// output mode, otherwise the field input of the port (set from the test side, 0 at power-up).
//
// Reading pins: a port in output mode reads back the level on its pins (its latch, on a good card);
// a port in input mode reads its line after the port's debounce filter (debounce_filter.h). The
// filter watches the port's line at all times (for a port in output mode that is its own pins),
// so a change of mode shows through the filter like any other change of the line.
//
// Defects (defects.h) sit between the latch and the pins (output drivers), on the plug's lines,
// and between the pins and everything that reads them (input stages); a good card has none.
//
// DIO interrupt logic: watches the eight debounced inputs of port 0 while port 0 is in input mode.
// Bit i of the polarity picks the edge that counts for input i: 0 = rising (0 -> 1), 1 = falling
// (1 -> 0). A counted edge of an input whose DIO mask bit is 1 sets bit i of the DIO status word.
// Edges are taken at the moment the debounced input changes, whether or not anyone looks.
//
// Timer/counter: see timer_counter.h. At each terminal count, when the TC mask is 1, the TC status
// word becomes 1.
//
// Status words keep their bits until they are taken (read and cleared). Every status bit set by
// an edge or a terminal count is an interrupt event, collected by take_interrupt_event().
//
// Time: every call names the present time; a time earlier than one already seen counts as that
// later time, so the card never runs backwards.
class CardHardware {
 public:
  using Time = std::chrono::microseconds;

  // Brings debounce, DIO edges and the timer up to `now`.
  void advance_to(Time now);

  std::uint8_t config() const { return config_; }
  void set_config(std::uint8_t word, Time now);

  std::uint8_t latch(int port) const { return ports_[port].latch; }
  void set_latch(int port, std::uint8_t value, Time now);

  std::uint8_t field(int port) const { return ports_[port].field; }
  void set_field(int port, std::uint8_t value, Time now);

  // What the port's pins read at `now`.
  std::uint8_t pins(int port, Time now);

  int debounce_code(int port) const { return ports_[port].debounce_code; }
  // `code` must be 0..3.
  void set_debounce_code(int port, int code, Time now);

  std::uint8_t dio_mask() const { return dio_mask_; }
  void set_dio_mask(std::uint8_t mask, Time now);
  bool tc_mask() const { return tc_mask_; }
  void set_tc_mask(bool mask, Time now);
  std::uint8_t polarity() const { return polarity_; }
  void set_polarity(std::uint8_t polarity, Time now);

  // The status words as they stand (no clearing).
  std::uint16_t dio_status() const { return dio_status_; }
  std::uint16_t tc_status() const { return tc_status_; }
  // Read and clear.
  std::uint16_t take_dio_status(Time now);
  std::uint16_t take_tc_status(Time now);

  bool timer_running() const { return timer_.running(); }
  std::uint32_t preload() const { return timer_.preload(); }
  std::uint32_t timer_count(Time now);
  void start_timer(Time now);
  void stop_timer(Time now);
  void set_preload(std::uint32_t value, Time now);
  void set_timer_count(std::uint32_t value, Time now);

  const CardDefects& defects() const { return defects_; }
  // False (changing nothing) for a defect that is not valid.
  bool add_defect(const Defect& defect, Time now);
  void clear_defects(Time now);

  // Everything the card holds at `now` (card_registers.h), to be put back later with restore().
  CardRegisters registers(Time now);
  // Takes the registers as they stood at `then` and forgets everything else the card held except
  // its defects and the field inputs wired to it; from `then` on the card runs as usual. A register
  // out of its range is cut to it (bits a register does not have are dropped, an unknown debounce
  // code reads as 0). `then` may lie before every time the card has seen: the next call brings it
  // up to the present, so that the timer counts and the inputs settle through the time between.
  void restore(const CardRegisters& registers, Time then);

  // True once for any number of status bits set by events since the last call.
  bool take_interrupt_event();

  // The earliest future time at which an event can set a status bit if nothing else changes: the
  // next terminal count (TC mask on) or the next debounced change of a masked port-0 input.
  std::optional<Time> next_event_time() const;

 private:
  struct Port {
    std::uint8_t latch = 0;
    std::uint8_t field = 0;
    int debounce_code = 0;
    DebounceFilter filter;
  };

  bool output_mode(int port) const { return (config_ >> port & 1u) != 0; }
  // The levels on the port's pins, and what its input stage makes of them.
  std::uint8_t pin_levels(int port) const;
  std::uint8_t line(int port) const;
  Time hold(int port) const;
  // Feeds every port's line to its filter and settles at the present time.
  void relink_lines();
  void settle_ports(Time now);
  void count_dio_edges(std::uint8_t changed);

  std::array<Port, kPortCount> ports_{};
  std::uint8_t config_ = 0;
  std::uint8_t dio_mask_ = 0;
  bool tc_mask_ = false;
  std::uint8_t polarity_ = 0;
  std::uint16_t dio_status_ = 0;
  std::uint16_t tc_status_ = 0;
  bool interrupt_event_ = false;
  TimerCounter timer_;
  CardDefects defects_;
  Time now_{0};
};

}  // namespace ql::sim

// The test side of the simulated cards: what a test rig would wire to the card's connector, and a
// view of every register, without going through the driver routines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "driver/card_driver.h"
#include "simulator/defects.h"
#include "simulator/fault_table.h"

namespace ql::sim {

class SimulatedCards;

// Everything a card holds, brought up to the present time. Status words are shown as they stand:
// looking does not clear them.
struct CardSnapshot {
  std::uint8_t config = 0;
  std::array<std::uint8_t, 6> latches{};
  std::array<std::uint8_t, 6> fields{};
  std::array<std::uint8_t, 6> pins{};
  std::array<int, 6> debounce_codes{};
  std::uint8_t dio_mask = 0;
  bool tc_mask = false;
  std::uint8_t polarity = 0;
  std::uint16_t dio_status = 0;
  std::uint16_t tc_status = 0;
  bool timer_running = false;
  std::uint32_t preload = 0;
  std::uint32_t timer_count = 0;
  IrqRoutine routine = nullptr;  // linked routine, null when not linked
  bool enabled = false;
  std::int32_t* enable_cell = nullptr;  // the cell given to QL60258_IRQ_enable
  bool interrupt_requested = false;     // raised and not yet delivered
  bool awaiting_acknowledge = false;    // delivered, status words not read since
  // Calls of the card's routine since the cards were made (never reset, not even by a close):
  // what a long run compares with the interrupts the routine counted.
  std::uint64_t interrupts_delivered = 0;

  bool operator==(const CardSnapshot&) const = default;
};

// Works whether or not the driver is initialised, and takes the same lock as the routines, so it
// may be used from any thread. Setters return false (changing nothing) for an absent card or a
// port or bit out of range.
class Backdoor {
 public:
  explicit Backdoor(SimulatedCards& cards) : cards_(cards) {}

  // Field inputs: what the outside world puts on a port's lines (seen by a port in input mode
  // whose loopback partner is not in output mode).
  bool set_field_port(CardNo card, int port, std::uint8_t value);
  bool set_field_point(CardNo card, int port, int bit, bool state);

  std::optional<CardSnapshot> inspect(CardNo card);

  // Makes `routine` (its exported name) return `status` without doing anything, for one call or
  // for every call, for calls naming `card` or for every card. False for an unknown name.
  bool fail(std::string_view routine, Status32 status, FaultRepeat repeat = FaultRepeat::Once,
            std::optional<CardNo> card = std::nullopt);
  void clear_faults();

  // Gives the card a defect of its own (defects.h), from now on; false for an absent card or a
  // defect that is not valid. clear_defects makes the card good again.
  bool add_defect(CardNo card, const Defect& defect);
  bool clear_defects(CardNo card);

  bool initialised();

 private:
  SimulatedCards& cards_;
};

}  // namespace ql::sim

// What a simulated card holds between two runs of a program, as a powered card on the bench holds
// it: every register the driver routines set, the output latches, the status words, the
// timer/counter and the state of the debounce filters.
//
// Not part of it: the interrupt link and enable (QL60258_close undoes both), the field inputs
// (wired by a test, not held by the card), and the card's defects (given anew by each run).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "driver/card_driver.h"

namespace ql::sim {

// An input bit whose line has changed but whose debounce filter has not passed the change on yet:
// the line has held its new level for `held`.
struct WaitingChange {
  int port = 0;
  int bit = 0;
  std::chrono::microseconds held{0};

  bool operator==(const WaitingChange&) const = default;
};

struct CardRegisters {
  std::uint8_t config = 0;
  std::array<std::uint8_t, kPortCount> latches{};
  std::array<int, kPortCount> debounce_codes{};
  // What each port's debounce filter passes on.
  std::array<std::uint8_t, kPortCount> filtered{};
  std::vector<WaitingChange> waiting;
  std::uint8_t dio_mask = 0;
  bool tc_mask = false;
  std::uint8_t polarity = 0;
  std::uint8_t dio_status = 0;
  bool tc_status = false;
  bool timer_running = false;
  std::uint32_t preload = 0;
  std::uint32_t count = 0;

  bool operator==(const CardRegisters&) const = default;
};

}  // namespace ql::sim

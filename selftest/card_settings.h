// Everything the self-test changes on a card, read before the checks and put back after them.
//
// The driver has no routine that reads the output latch of a port in input mode, nor one that
// tells which routine is linked: an input port's latch is put back as 0 (the power-up value,
// which the panel also writes at start-up), and the interrupt link stays until the driver is
// closed (QL60258_close unlinks every card). An output port's latch is read back through the
// card's own inputs. The interrupt status words are events, not settings: the checks read them
// (which clears them), and the card is left with both at 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "selftest/card_io.h"
#include "selftest/pace.h"

namespace ql::selftest {

struct CardSettings {
  int config = 0;
  std::array<int, kPortCount> outputs{};  // ports in output mode: read back; others 0
  std::array<int, kPortCount> debounce{};
  int dio_mask = 0;
  int tc_mask = 0;
  int polarity = 0;
  bool timer_running = false;
  std::uint32_t preload = 0;
  std::uint32_t count = 0;
  Micros count_read_at{0};  // when `count` was read
  bool interrupt_enabled = false;
};

// Throws DriverFailure when a routine fails.
CardSettings read_settings(CardIo& io, Pace& pace);

// Puts the settings back: interrupt off (when `disable_interrupt`), masks off, modes, outputs and
// debounce, then, once the inputs have settled, the status words cleared and the masks, polarity
// and timer/counter restored (a running timer with the count it would have reached had it run
// on undisturbed). Goes on past a failing routine; then reads everything back. Returns one line
// per routine that failed or setting that does not read back as it was; empty when all is back.
std::vector<std::string> restore_settings(CardIo& io, Pace& pace, const CardSettings& settings,
                                          bool disable_interrupt);

}  // namespace ql::selftest

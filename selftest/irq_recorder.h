// The self-test's interrupt routine: a plain function, as the driver takes it, which counts each
// card's interrupts and what their status words said.
//
// The driver calls it on a thread of its own with the card number in the low 8 bits of the
// argument. It reads both status words through the driver (which acknowledges the interrupt on
// the card), then counts; the checks read the counts from their own thread. Every count is an
// atomic of the card's slot (256 slots, one for every value of the argument's low 8 bits).
#pragma once

#include <cstdint>

#include "driver/card_driver.h"

namespace ql::selftest::irq_recorder {

// The driver the routine reads the status words through; null: it reads nothing.
void attach(CardDriver* driver);

std::int32_t routine(std::int32_t argument);

struct Counts {
  int calls = 0;
  std::uint16_t dio_bits = 0;  // every DIO status bit read since the reset
  int tc_calls = 0;            // calls that read a nonzero TC status word
};

// Safe only while the card raises no interrupt (its status words just read and its masks 0).
void reset(CardNo card);
Counts counts(CardNo card);

// The cell handed to QL60258_IRQ_enable for the card; it lives as long as the program.
std::int32_t* enable_cell(CardNo card);

}  // namespace ql::selftest::irq_recorder

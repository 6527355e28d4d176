// The io tool's interrupt routine: a plain function, as the driver takes it, which tallies each
// card's interrupts for `watch` and `irq count`.
//
// The driver calls it, possibly on a thread of its own, with the card number in the low 8 bits of
// the argument. It notes the time, reads both status words through the driver (which acknowledges
// the interrupt on the card) and tallies what they said; the commands take the tally from their
// own thread. Every cell is an atomic of the card's slot (256 slots, one for every value of the
// argument's low 8 bits), so nothing here takes a lock.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/card_driver.h"
#include "io_tool/pace.h"

namespace ql::io::irq_tally {

std::int32_t routine(std::int32_t argument);

// Gives the routine the driver it reads the status words through and the pace it stamps the
// calls with, for the attachment's life; without one it only counts. The driver must not call
// the routine any more once the attachment has gone (QL60258_close before).
class Attachment {
 public:
  Attachment(CardDriver& driver, Pace& pace);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
};

struct Tally {
  int calls = 0;
  int dio_calls = 0;            // calls that read a nonzero DIO status word
  int tc_calls = 0;             // calls that read a nonzero TC status word
  std::uint16_t dio_bits = 0;   // every DIO status bit read
  std::optional<Micros> first;  // when the first of the calls came
};

// The tally of the card's calls since the last take, which starts a new one.
Tally take(CardNo card);

// The cell handed to QL60258_IRQ_enable for the card; it lives as long as the program.
std::int32_t* enable_cell(CardNo card);

}  // namespace ql::io::irq_tally

/*
 * Records, per card number, what the panel did to that card's interrupt. The setters write through
 * operator[], which creates a card's entry with every flag false on first use. The queries go
 * through find, so they never add an entry and answer false for a card that was never recorded.
 */
#include "windows/interrupt/irq_record.h"

namespace ql {

void IrqRecord::linked(CardNo card) {
  cards_[card].linked = true;
}

void IrqRecord::enabled(CardNo card) {
  cards_[card].enabled = true;
}

void IrqRecord::disabled(CardNo card, Status32 status) {
  if (status == 0) cards_[card].enabled = false;
}

void IrqRecord::tc_mask_set(CardNo card, std::int16_t mask, Status32 status) {
  // A nonzero mask counts as on even when the write failed, since the card may have taken it. A
  // mask of 0 only clears the flag when the write worked. A failed write of 0 for a card never
  // recorded adds no entry.
  if (mask != 0) {
    cards_[card].tc_mask = true;
  } else if (status == 0) {
    cards_[card].tc_mask = false;
  }
}

bool IrqRecord::tc_interrupts_on(CardNo card) const {
  const Card* known = find(card);
  return known != nullptr && known->enabled && known->tc_mask;
}

bool IrqRecord::serviced(CardNo card) const {
  const Card* known = find(card);
  return known != nullptr && known->linked && known->enabled;
}

const IrqRecord::Card* IrqRecord::find(CardNo card) const {
  const auto found = cards_.find(card);
  return found == cards_.end() ? nullptr : &found->second;
}

}  // namespace ql

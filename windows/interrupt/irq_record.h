// What the panel has done to each card's interrupt: linked the interrupt routine, enabled or
// disabled the interrupt, written the TC interrupt mask. The Interrupt window's boxes say what
// the operator sees; they start unticked when the window is re-created after its close box,
// while the card stays as the panel left it (linked, enabled, interrupting). This record keeps
// it, per card number, for the whole run, from the calls the panel makes anyway: it adds no
// driver call and reads nothing from the card.
//
// Where a call failed, the record stays on the safe side: a failed write that would switch
// something on counts as done (the card may have taken it), a failed write that would switch it
// off counts as not done.
#pragma once

#include <cstdint>
#include <map>

#include "driver/card_driver.h"

namespace ql {

class IrqRecord {
 public:
  // QL60258_IRQ_process_link made for the card (whatever it returned).
  void linked(CardNo card);
  // QL60258_IRQ_enable made for the card (whatever it returned).
  void enabled(CardNo card);
  // QL60258_IRQ_disable made for the card; only a disable that worked counts.
  void disabled(CardNo card, Status32 status);
  // QL60258_IRQ_mask_set(card, TC, mask) made; a failed write of 0 leaves the mask as it was.
  void tc_mask_set(CardNo card, std::int16_t mask, Status32 status);

  // The panel has enabled the card's interrupt (and not disabled it since) with its TC mask on:
  // every terminal count of its timer then raises an interrupt.
  bool tc_interrupts_on(CardNo card) const;
  // The panel has linked the routine and enabled the interrupt: the driver's thread services
  // the card, reading (and so clearing) its status words.
  bool serviced(CardNo card) const;

 private:
  struct Card {
    bool linked = false;
    bool enabled = false;
    bool tc_mask = false;
  };
  const Card* find(CardNo card) const;

  std::map<CardNo, Card> cards_;
};

}  // namespace ql

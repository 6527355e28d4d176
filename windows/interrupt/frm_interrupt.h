// The Interrupt window: the DIO and TC interrupt masks, the DIO polarity, the interrupt status
// display, the interrupt enable box with its hidden link state, and the 200 ms status refresh.
//
// The boxes are the panel's only copy of the card's interrupt settings. A mask or polarity box
// that changes, by the user or by the program, writes its whole value to the card at once through
// its own Click handler; so Read_irq, which loads the card's settings into the boxes, writes them
// back to the card bit by bit on the way.
//
// The current card is taken afresh from the main window's card selector on every driver call and
// every table access (the card number by the leading-number rule, the table slot likewise).
//
// How the window treats values and cards it cannot show or hold:
// - Status words, masks and polarities go to the eight boxes bit by bit, bit 0 first: only the
//   word's low 8 bits (its two's-complement pattern, so a negative word shows its low byte) have
//   a box; higher bits are not shown, and the loop never reaches past the eighth box.
// - A TC status word or TC mask taken as a box state (by Read_irq) keeps 0, 1 and 2 (grayed);
//   any other value is shown checked, since some bit of it is set.
// - A current card without a table slot (number 16 or more, or a selector text that gives no
//   card number): the status words are read into cells of the window's own and shown from there,
//   nothing is stored in the tables; with irq_seen set or the card linked, the words shown
//   are 0. Driver calls go to the card number the selector gives (kNoCard when it does not fit,
//   which the driver refuses and the window reports like any other failure).
// - The enable box hands QL60258_IRQ_enable the card's own irq_link_cell slot, chosen by the
//   whole selector text read as one number. When the text is not one number, or that number is
//   not the current card's slot (0 to 15), no cell exists for the card: QL60258_IRQ_enable is not
//   called and kNoLinkCellStatus is reported in its place. The link call before it is made as
//   usual, and link_status becomes checked as after any enabling attempt.
//
// error_code() is a procedure of this window that touches only the main window's `error` label
// and its Timer2, so calling it never creates this window.
#pragma once

#include <cstdint>

#include "core/cached_text.h"
#include "core/global_state.h"
#include "core/selected_card.h"
#include "core/status.h"
#include "runtime/model/control_array.h"
#include "runtime/model/controls.h"
#include "runtime/model/window.h"

namespace ql {

class Panel;

// Reported instead of the enable call's status when the selector text names no irq_link_cell slot
// of the current card. The panel's own code, chosen far from the small codes the driver returns.
inline constexpr StatusCode kNoLinkCellStatus = -32767;

class FrmInterrupt : public rt::Window {
 public:
  // Check box states.
  static constexpr int kUnchecked = 0;
  static constexpr int kChecked = 1;
  static constexpr int kGrayed = 2;
  // The DIO mask, status and polarity boxes of one column: the inputs of port 0, IN 00 to IN 07.
  static constexpr int kIrqBits = kBitsPerPort;

  explicit FrmInterrupt(Panel& panel);

  // Loads the current card's interrupt masks, status words and polarity into the boxes; the boxes
  // that change write their values back to the card through their own handlers.
  void Read_irq();
  // Shows a nonzero status as an error text on the main window for 5 s; 0 changes nothing.
  void error_code(StatusCode status);

  // ---- Controls, in the order of the layout.
  rt::CheckBox enable_irq;
  rt::CheckBox link_status;  // hidden; checked after enabling, unchecked after disabling
  rt::Timer Timer1;
  rt::Button Exitdoor;
  rt::Frame Frame1;
  rt::Frame Frame2;
  rt::ControlArray<rt::CheckBox> dio_in;  // bit i of the DIO interrupt mask
  rt::Frame Frame_status;
  rt::ControlArray<rt::CheckBox> in_status;  // indicators: bit i of the DIO status word
  rt::Frame Frame5;
  rt::ControlArray<rt::CheckBox> pol_1;  // bit i of the DIO interrupt polarity
  rt::Frame Frame3;
  rt::CheckBox tc1;  // the TC interrupt mask
  rt::Frame Frame4;
  rt::CheckBox t_s1;  // indicator: the TC status

 protected:
  void Load() override;

 private:
  void wire_handlers();

  void enable_irq_Click();
  void Timer1_Timer();
  void tc1_Click();
  void dio_in_Click(int index);
  void pol_1_Click(int index);
  void Exitdoor_Click();
  void in_status_KeyPress(int index, int& key_code);

  CardNo card() const;
  // Writes tc1 to the current card as its TC interrupt mask (the status is ignored) and notes it
  // in the panel's IrqRecord.
  void write_tc_mask();
  // The current card's irq_link_cell slot, chosen by the whole selector text read as one number;
  // nullptr when the text names no slot of the current card.
  std::int32_t* link_cell() const;
  // True while the driver's thread services the current card's interrupts, so the window must
  // not read (and so clear) its status words: link_status is checked, or the panel has linked and
  // enabled the card and not disabled it since (IrqRecord; a window created afresh after its close
  // box shows link_status unchecked while the card stays linked).
  bool left_to_service_routine(CardNo current);
  // Stores a status in last_status and shows it through error_code.
  void report(Status32 result);
  // Reads one status word of the current card (`current`, read once by the caller) through a cell
  // that starts from the card's slot (so a failed read that leaves the cell alone keeps the
  // slot's value) and stores the cell whole into the slot; reported. A card without a slot keeps
  // the word in `unslotted` only. True when the read succeeded.
  bool poll_status_word(const SelectedCard& current, IrqItem item, CardTable<std::int16_t>& table,
                        std::int16_t& unslotted);
  // Reads both status words of the current card, unless `slots_are_fresh` or the service routine
  // keeps them (left_to_service_routine). Read all the same when the routine's own read of them
  // failed (irq_words_unread): the card then waits for that read before it raises another
  // interrupt, and nobody else would ever make it.
  void poll_status_words(const SelectedCard& current, bool slots_are_fresh, std::int16_t& dio_cell,
                         std::int16_t& tc_cell);
  // The status word to show: the current card's slot as it stands now, or for a card without a
  // slot the window's own cell.
  static std::int16_t shown_word(const SelectedCard& current, const CardTable<std::int16_t>& table,
                                 std::int16_t unslotted);
  // Writes the status labels of the main and Timer windows.
  void show_status_labels(std::int16_t dio_word, std::int16_t tc_word);

  Panel& panel_;
  // The status labels' captions, made again only when the words change.
  CachedText<std::int16_t> dio_word_text_;
  CachedText<std::int16_t> tc_word_text_;
};

}  // namespace ql

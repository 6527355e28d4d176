// The Interrupt window's handlers and procedures.
#include "windows/interrupt/frm_interrupt.h"

#include <cstddef>
#include <optional>
#include <string>

#include "core/conversions.h"
#include "core/selected_card.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/timer/t_c_simple.h"

namespace ql {

namespace {

using Boxes = rt::ControlArray<rt::CheckBox>;

// Shows a word in eight boxes, bit 0 first, up to its highest set bit; the boxes above keep their
// state. Only the low 8 bits of the word's pattern have a box, so the loop ends after eight boxes
// at most, whatever the word (a negative one included).
void show_bits(const Boxes& boxes, std::int16_t word) {
  auto bits = static_cast<unsigned>(static_cast<std::uint16_t>(word)) & 0xFFU;
  for (std::size_t i = 0; bits != 0 && i < boxes.size(); ++i, bits >>= 1U) {
    boxes[i].set_value(static_cast<int>(bits & 1U));
  }
}

// Shows a word in eight boxes cleared first: box i shows bit i of the word's low 8 bits. Each box
// is set once to its final state, so a box that keeps its state is not changed (and redrawn) twice.
void show_bits_in_cleared(const Boxes& boxes, std::int16_t word) {
  const auto bits = static_cast<unsigned>(static_cast<std::uint16_t>(word)) & 0xFFU;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].set_value(static_cast<int>((bits >> i) & 1U));
  }
}

// The value eight boxes make up: the sum of state(i) x 2^i (a grayed box counts 2). At most
// 2 x 255, so it always fits a 16-bit word.
std::int16_t composed_value(const Boxes& boxes) {
  int sum = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) sum += boxes[i].value() << i;
  return static_cast<std::int16_t>(sum);
}

// A TC status word or TC mask taken as a box state: 0, 1 and 2 (grayed) as they are; any other
// value has some bit set and shows checked.
int box_state(std::int16_t value) {
  return value >= FrmInterrupt::kUnchecked && value <= FrmInterrupt::kGrayed
             ? value
             : FrmInterrupt::kChecked;
}

}  // namespace

void FrmInterrupt::wire_handlers() {
  enable_irq.on_click = [this] { enable_irq_Click(); };
  Timer1.on_tick = [this] { Timer1_Timer(); };
  tc1.on_click = [this] { tc1_Click(); };
  dio_in.on_click([this](int index) { dio_in_Click(index); });
  pol_1.on_click([this](int index) { pol_1_Click(index); });
  Exitdoor.on_click = [this] { Exitdoor_Click(); };
  in_status.on_key_press([this](int index, int& key_code) { in_status_KeyPress(index, key_code); });
}

void FrmInterrupt::Load() {
  Read_irq();
}

// ---- Helpers

CardNo FrmInterrupt::card() const {
  return panel_.selected().card;
}

std::int32_t* FrmInterrupt::link_cell() const {
  const std::optional<std::int32_t> number = text_to_int32(panel_.main().ID.text());
  const std::optional<std::size_t> slot = panel_.selected().slot;
  // The whole text and its leading number agree whenever the text is one number; checking it
  // still guarantees that a card is never enabled with another card's cell.
  if (!number || !slot || card_slot(*number) != slot) return nullptr;
  return &panel_.global().irq_link_cell[*slot];
}

bool FrmInterrupt::left_to_service_routine(CardNo current) {
  return link_status.value() != kUnchecked || panel_.irq_record().serviced(current);
}

void FrmInterrupt::report(Status32 result) {
  const StatusCode status = to_status(result);
  panel_.global().last_status.store(status, std::memory_order_release);
  if (status != 0) error_code(status);
}

bool FrmInterrupt::poll_status_word(const SelectedCard& current, IrqItem item,
                                    CardTable<std::int16_t>& table, std::int16_t& unslotted) {
  std::int16_t cell = load_slot(table, current.slot);
  const Status32 result = panel_.driver().QL60258_IRQ_status_read(current.card, item, &cell);
  if (current.slot) {
    table[*current.slot].store(cell, std::memory_order_release);
  } else {
    unslotted = cell;
  }
  report(result);
  return to_status(result) == 0;
}

void FrmInterrupt::poll_status_words(const SelectedCard& current, bool slots_are_fresh,
                                     std::int16_t& dio_cell, std::int16_t& tc_cell) {
  Global& g = panel_.global();
  const std::optional<std::size_t> slot = current.slot;
  // Looked at before it is taken: the flag is almost always down, and a plain load costs the
  // refresh far less than the locked exchange.
  const bool unread = slot && g.irq_words_unread[*slot].load(std::memory_order_relaxed) != 0 &&
                      g.irq_words_unread[*slot].exchange(0) != 0;
  if (!unread && (slots_are_fresh || left_to_service_routine(current.card))) return;
  const bool dio_read = poll_status_word(current, kStatusDio, g.dio_irq_status, dio_cell);
  const bool tc_read = poll_status_word(current, kStatusTc, g.tc_irq_status, tc_cell);
  // Raised again until a read gets through, however many ticks the card keeps refusing.
  if (unread && !(dio_read && tc_read)) g.irq_words_unread[*slot].store(1);
}

std::int16_t FrmInterrupt::shown_word(const SelectedCard& current,
                                      const CardTable<std::int16_t>& table,
                                      std::int16_t unslotted) {
  return current.slot ? table[*current.slot].load() : unslotted;
}

void FrmInterrupt::show_status_labels(std::int16_t dio_word, std::int16_t tc_word) {
  panel_.main().IRQ_label.set_caption(dio_word_text_.text_for(
      dio_word, [](std::int16_t word) { return "IRQ Status : " + hex_text(word) + " (H)"; }));
  panel_.timer().tc_irq.set_caption(tc_word_text_.text_for(
      tc_word, [](std::int16_t word) { return "TC IRQ Status :" + hex_text(word) + " (H)"; }));
}

// ---- Error display

void FrmInterrupt::error_code(StatusCode status) {
  if (status == 0) return;
  // Only the main window is touched here: reporting never creates this window.
  FrmMain& main = panel_.main();
  main.error.set_caption(error_text(status));
  main.Timer2.set_enabled(false);  // off and on again restarts the 5 s
  main.Timer2.set_enabled(true);
}

// ---- Loading the card's settings

void FrmInterrupt::Read_irq() {
  Global& g = panel_.global();
  CardDriver& driver = panel_.driver();

  std::int16_t dio_mask = 0;
  report(driver.QL60258_IRQ_mask_read(card(), kIrqDio, &dio_mask));
  std::int16_t tc_mask = 0;
  g.last_status.store(to_status(driver.QL60258_IRQ_mask_read(card(), kIrqTc, &tc_mask)));

  // While the interrupt is linked the service routine keeps the slots up to date (and reading
  // would clear the words it has yet to see).
  const SelectedCard current = panel_.selected();
  std::int16_t dio_cell = 0;
  std::int16_t tc_cell = 0;
  poll_status_words(current, false, dio_cell, tc_cell);
  show_status_labels(shown_word(current, g.dio_irq_status, dio_cell),
                     shown_word(current, g.tc_irq_status, tc_cell));
  t_s1.set_value(box_state(shown_word(current, g.tc_irq_status, tc_cell)));
  tc1.set_value(box_state(tc_mask));  // a change writes the TC mask back and clears t_s1

  // Every checked mask box that is cleared here writes the mask it leaves behind.
  for (std::size_t i = 0; i < kIrqBits; ++i) {
    in_status[i].set_value(kUnchecked);
    dio_in[i].set_value(kUnchecked);
  }
  show_bits(in_status, shown_word(current, g.dio_irq_status, dio_cell));
  show_bits(dio_in, dio_mask);

  std::int16_t polarity = 0;
  report(driver.QL60258_IRQ_polarity_read(card(), &polarity));
  for (auto& box : pol_1) box->set_value(kUnchecked);
  show_bits(pol_1, polarity);
}

// ---- Mask and polarity boxes

void FrmInterrupt::write_tc_mask() {
  const CardNo c = card();
  const auto mask = static_cast<std::int16_t>(tc1.value());
  // Ignored, as designed; the panel's own record of the card still takes it into account.
  panel_.irq_record().tc_mask_set(c, mask, panel_.driver().QL60258_IRQ_mask_set(c, kIrqTc, mask));
}

void FrmInterrupt::tc1_Click() {
  write_tc_mask();
  t_s1.set_value(kUnchecked);  // the next refresh shows the TC status again
}

void FrmInterrupt::dio_in_Click(int /*index*/) {
  write_tc_mask();
  // The whole mask goes to the card on every click, not just the bit that changed.
  report(panel_.driver().QL60258_IRQ_mask_set(card(), kIrqDio, composed_value(dio_in)));
}

void FrmInterrupt::pol_1_Click(int /*index*/) {
  report(panel_.driver().QL60258_IRQ_polarity_set(card(), composed_value(pol_1)));
}

void FrmInterrupt::Exitdoor_Click() {
  hide();
}

void FrmInterrupt::in_status_KeyPress(int /*index*/, int& key_code) {
  key_code = 0;
}

// ---- Interrupt link and status refresh

void FrmInterrupt::enable_irq_Click() {
  CardDriver& driver = panel_.driver();
  IrqRecord& record = panel_.irq_record();
  const int wanted = enable_irq.value();
  if (wanted == kChecked && link_status.value() == kUnchecked) {
    const CardNo c = card();
    report(driver.QL60258_IRQ_process_link(c, &irq_service));
    record.linked(c);
    if (std::int32_t* cell = link_cell()) {
      report(driver.QL60258_IRQ_enable(c, cell));
      record.enabled(c);
    } else {
      report(kNoLinkCellStatus);
    }
    link_status.set_value(kChecked);  // whatever the calls returned
  } else if (wanted == kUnchecked) {
    // Made also when nothing is linked.
    const CardNo c = card();
    const Status32 result = driver.QL60258_IRQ_disable(c);
    record.disabled(c, result);
    report(result);
    link_status.set_value(kUnchecked);
  }
  // Checked while already linked (or a grayed box): nothing to do.
}

void FrmInterrupt::Timer1_Timer() {
  Global& g = panel_.global();
  // The selector's text cannot change while this runs: it is read once.
  const SelectedCard current = panel_.selected();
  std::int16_t dio_cell = 0;
  std::int16_t tc_cell = 0;
  // Taken and lowered in one step, so an interrupt that raises the flag just after is seen by the
  // next tick instead of being erased; a plain look comes first, since a flag that is down (the
  // usual case) needs no locked exchange.
  const bool seen = g.irq_seen.load(std::memory_order_relaxed) != 0 && g.irq_seen.exchange(0) != 0;
  // After an interrupt the service routine has stored fresh words: those are shown. So they are
  // while the current card is linked, as Read_irq does: reading them here would take (and clear)
  // an interrupt the card has latched but the driver's thread has not serviced yet, whose count
  // would then be lost.
  poll_status_words(current, seen, dio_cell, tc_cell);

  const std::int16_t dio_word = shown_word(current, g.dio_irq_status, dio_cell);
  show_bits_in_cleared(in_status, dio_word);
  const std::int16_t tc_word = shown_word(current, g.tc_irq_status, tc_cell);
  show_status_labels(dio_word, tc_word);
  t_s1.set_value(tc_word == 1 ? kChecked : kUnchecked);
}

}  // namespace ql

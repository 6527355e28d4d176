// The driver routines of the simulated cards. Interrupt delivery and the driver's life are in
// interrupt_delivery.cpp.
#include "simulator/simulated_cards.h"

#include <algorithm>
#include <bit>

namespace ql::sim {

namespace {

// Accepts only the ports the card has, 0 up to kPortCount - 1; a negative int16 fails the first
// test, so no caller value outside that range ever reaches the hardware model as a port index.
bool valid_port(std::int16_t port) {
  return port >= 0 && port < kPortCount;
}
bool valid_bit(std::int16_t bit) {
  return bit >= 0 && bit < kBitsPerPort;
}
// Used for every byte-wide argument (port value, DIO mask, polarity): 0..255 pass, while 256 or
// any negative int16 is refused rather than truncated into a byte.
bool fits_byte(std::int16_t value) {
  return value >= 0 && value <= 0xFF;
}
constexpr std::uint8_t kConfigBits = (1u << kPortCount) - 1;

}  // namespace

// Each card gets its own 0x100-byte window. For card 2 the base is 0xD800 + 0x200 = 0xDA00 and the
// pair is 0xDA00, 0xDAFF. The sum is done in 32 bits, so the card number's own type never
// overflows.
CardAddresses card_addresses(CardNo card) {
  const std::int32_t base = 0xD800 + 0x100 * std::int32_t{card};
  return {base, base + 0xFF};
}

// A null clock is replaced by a SteadyClock, so clock_ is never null and now() needs no check.
SimulatedCards::SimulatedCards(std::vector<CardNo> card_numbers, std::shared_ptr<Clock> clock,
                               Delivery delivery)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>()), delivery_(delivery) {
  for (CardNo card : card_numbers) {
    // The range test comes before indexing slots_. An engaged slot means the number was already
    // listed, which drops repeats without a second lookup.
    if (card < 0 || card > kHighestCardNo || slots_[card]) continue;
    slots_[card].emplace();
    // Starts each card's model at the clock time of construction.
    slots_[card]->hardware.advance_to(now());
    card_numbers_.push_back(card);
  }
  // Keeps card_numbers() ascending whatever order the caller's list had.
  std::sort(card_numbers_.begin(), card_numbers_.end());

  // A manual clock only moves when told: listen, so that the delivery thread sees the move.
  if (auto manual = std::dynamic_pointer_cast<ManualClock>(clock_)) {
    // The listener captures this; the destructor removes it before anything else is torn down, so
    // a later clock move cannot reach the object.
    clock_listener_ = manual->add_listener([this] {
      std::lock_guard lock(mutex_);
      changed_locked();
    });
  }
}

SimulatedCards::~SimulatedCards() {
  // The static cast holds because the listener is only registered when the dynamic cast to
  // ManualClock succeeded.
  if (clock_listener_)
    std::static_pointer_cast<ManualClock>(clock_)->remove_listener(*clock_listener_);
  stop_delivery_thread();
}

SimulatedCards::Slot* SimulatedCards::slot_locked(CardNo card) {
  // Gives nullptr both for a number outside 0..kHighestCardNo and for an in-range number with no
  // card, so callers need one test.
  if (card < 0 || card > kHighestCardNo || !slots_[card]) return nullptr;
  return &*slots_[card];
}

// Fixes the order of failures for every routine. A planted fault wins even over an uninitialised
// driver or a missing card. The clock is read once and that time serves the whole call. The card
// is aged and its new events collected before the routine acts, so even a pure read turns events
// that happened since the last look into a request.
SimulatedCards::Entry SimulatedCards::enter_locked(RoutineName routine, CardNo card) {
  if (auto planted = faults_.take(routine, card)) return {.status = *planted};
  if (!initialised_) return {.status = kNotInitialised};
  Slot* const slot = slot_locked(card);
  if (slot == nullptr) return {.status = kNoSuchCard};
  const Time time = now();
  slot->hardware.advance_to(time);
  collect_events_locked(*slot);
  return {.status = kSuccess, .slot = slot, .now = time};
}

void SimulatedCards::collect_events_locked(Slot& slot) {
  // When no new event was raised, nothing changes and the delivery thread is not woken.
  if (!slot.hardware.take_interrupt_event()) return;
  // While a delivered interrupt waits for its status read, events only merge into the words.
  if (slot.awaiting_acknowledge) return;
  // A request is only raised when no delivered interrupt is still waiting for its status read; the
  // event itself has already been taken off the hardware.
  slot.requested = true;
  changed_locked();
}

void SimulatedCards::changed_locked() {
  // The generation count lets a waiter see that something changed, not only that it was notified;
  // notify_all wakes every thread waiting on wake_.
  ++generation_;
  wake_.notify_all();
}

void SimulatedCards::acknowledge_locked(Slot& slot) {
  slot.awaiting_acknowledge = false;
  // The request is withdrawn only when both words are empty. If a DIO read leaves the TC word at
  // 1, the request stays, so the remaining bits are still delivered.
  if (slot.hardware.dio_status() == 0 && slot.hardware.tc_status() == 0) slot.requested = false;
}

Status32 SimulatedCards::QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_info", card);
  if (entry.status != kSuccess) return entry.status;
  // This check comes after enter_locked, so a null out-cell on a missing card reports kNoSuchCard,
  // not kBadArgument.
  if (a == nullptr || b == nullptr) return kBadArgument;
  const CardAddresses addresses = card_addresses(card);
  *a = addresses.first;
  *b = addresses.second;
  return kSuccess;
}

Status32 SimulatedCards::QL60258_config_read(CardNo card, std::int16_t* word) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_config_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (word == nullptr) return kBadArgument;
  *word = slot->hardware.config();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_config_set(CardNo card, std::int16_t word) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_config_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // The explicit sign test comes first, so a negative int16 is refused whatever its other bits.
  // Example: 0x3F passes; 0x40 or -1 is refused.
  if (word < 0 || (word & ~kConfigBits) != 0) return kBadArgument;
  slot->hardware.set_config(static_cast<std::uint8_t>(word), entry.now);
  // Changing the configuration can raise events at this same time, so they are collected before
  // returning. The change can also move the next due time, hence the wake.
  collect_events_locked(*slot);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_port_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!valid_port(port) || value == nullptr) return kBadArgument;
  *value = slot->hardware.pins(port, entry.now);
  collect_events_locked(*slot);
  return kSuccess;
}

Status32 SimulatedCards::QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_port_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!valid_port(port) || !fits_byte(value)) return kBadArgument;
  slot->hardware.set_latch(port, static_cast<std::uint8_t>(value), entry.now);
  collect_events_locked(*slot);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                            std::int16_t* state) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_point_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!valid_port(port) || !valid_bit(bit) || state == nullptr) return kBadArgument;
  *state = static_cast<std::int16_t>(slot->hardware.pins(port, entry.now) >> bit & 1u);
  collect_events_locked(*slot);
  return kSuccess;
}

Status32 SimulatedCards::QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                           std::int16_t state) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_point_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!valid_port(port) || !valid_bit(bit) || (state != 0 && state != 1)) return kBadArgument;
  // Read-modify-write of the latch, not the pins, so the other seven outputs keep what was
  // written. Example: latch 0x05, bit 1, state 1 gives 0x07; bit 0, state 0 gives 0x04.
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  const std::uint8_t latch = slot->hardware.latch(port);
  slot->hardware.set_latch(port, state == 1 ? latch | mask : latch & ~mask, entry.now);
  collect_events_locked(*slot);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                                   std::int16_t setting) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_debounce_time_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // debounce_hold_time doubles as the range check: a code for which it gives no hold time is
  // refused before anything is written.
  if (!valid_port(port) || !debounce_hold_time(setting)) return kBadArgument;
  slot->hardware.set_debounce_code(port, setting, entry.now);
  collect_events_locked(*slot);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                                    std::int16_t* setting) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_debounce_time_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!valid_port(port) || setting == nullptr) return kBadArgument;
  *setting = static_cast<std::int16_t>(slot->hardware.debounce_code(port));
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_mask_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // The source decides the mask's width. DIO takes a whole byte; TC takes only 0 or 1. An unknown
  // source, or a mask outside its source's range, falls through to kBadArgument.
  if (source == kIrqDio && fits_byte(mask)) {
    slot->hardware.set_dio_mask(static_cast<std::uint8_t>(mask), entry.now);
  } else if (source == kIrqTc && (mask == 0 || mask == 1)) {
    slot->hardware.set_tc_mask(mask == 1, entry.now);
  } else {
    return kBadArgument;
  }
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_mask_read(CardNo card, std::int16_t source,
                                               std::int16_t* mask) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_mask_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if ((source != kIrqDio && source != kIrqTc) || mask == nullptr) return kBadArgument;
  *mask = source == kIrqDio ? slot->hardware.dio_mask() : slot->hardware.tc_mask() ? 1 : 0;
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_status_read(CardNo card, std::int16_t item,
                                                 std::int16_t* value) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_status_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // After this range check only the three items remain, so the default branch below is the enable
  // state.
  if (item < kStatusDio || item > kStatusEnable || value == nullptr) return kBadArgument;
  switch (item) {
    case kStatusDio:
      *value = static_cast<std::int16_t>(slot->hardware.take_dio_status(entry.now));
      acknowledge_locked(*slot);
      break;
    case kStatusTc:
      *value = static_cast<std::int16_t>(slot->hardware.take_tc_status(entry.now));
      acknowledge_locked(*slot);
      break;
    default:
      *value = slot->enabled ? 1 : 0;
      break;
  }
  // An acknowledgement lets the events that follow request the next interrupt. Delivery looks
  // only at linked and enabled cards (linking and enabling wake it themselves): the monitors'
  // status reads of any other card leave it asleep.
  if (slot->enabled && slot->routine != nullptr) changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_polarity_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (!fits_byte(polarity)) return kBadArgument;
  slot->hardware.set_polarity(static_cast<std::uint8_t>(polarity), entry.now);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_polarity_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (polarity == nullptr) return kBadArgument;
  *polarity = slot->hardware.polarity();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_process_link", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (routine == nullptr) return kBadArgument;
  slot->routine = routine;
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_enable(CardNo card, std::int32_t* cell) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_enable", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (cell == nullptr) return kBadArgument;
  // The cell is stored for the back door's snapshot only; no routine writes through it.
  slot->enable_cell = cell;
  slot->enabled = true;
  // Clearing the wait means a delivery left unacknowledged before a disable cannot block the
  // card's next request.
  slot->awaiting_acknowledge = false;
  // The request is rebuilt from the status words, so bits collected while the card was disabled
  // request an interrupt at once. For example, a TC word of 1 makes requested true here.
  slot->requested = slot->hardware.dio_status() != 0 || slot->hardware.tc_status() != 0;
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_IRQ_disable(CardNo card) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_IRQ_disable", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // in_service is left alone, so a routine call already under way finishes normally.
  slot->enabled = false;
  slot->enable_cell = nullptr;
  slot->requested = false;
  slot->awaiting_acknowledge = false;
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_TC_read", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  if (value == nullptr) return kBadArgument;
  switch (reg) {
    case kTcControl:
      *value = slot->hardware.timer_running() ? 1 : 0;
      return kSuccess;
    case kTcPreload:
      *value = std::bit_cast<std::int32_t>(slot->hardware.preload());
      return kSuccess;
    case kTcTimer:
      *value = std::bit_cast<std::int32_t>(slot->hardware.timer_count(entry.now));
      return kSuccess;
    default:
      // An unknown register is refused only after the null check, so a null cell with a bad
      // register reports kBadArgument either way.
      return kBadArgument;
  }
}

Status32 SimulatedCards::QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_TC_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // Every int32 maps to one unsigned value, so PRELOAD and the counter accept any value. A
  // TC_CONTROL value other than 0 or 1 is refused before the timer changes.
  const auto unsigned_value = std::bit_cast<std::uint32_t>(value);
  switch (reg) {
    case kTcControl:
      if (value == 1) {
        slot->hardware.start_timer(entry.now);
      } else if (value == 0) {
        slot->hardware.stop_timer(entry.now);
      } else {
        return kBadArgument;
      }
      break;
    case kTcPreload:
      slot->hardware.set_preload(unsigned_value, entry.now);
      break;
    case kTcTimer:
      slot->hardware.set_timer_count(unsigned_value, entry.now);
      break;
    default:
      return kBadArgument;
  }
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_timer_set(CardNo card, std::int32_t time_constant) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_timer_set", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  const auto preload = std::bit_cast<std::uint32_t>(time_constant);
  // Both writes use the same time. With N = 999, both registers hold 999, and a running timer
  // reaches terminal count (999 + 1) us after this call.
  slot->hardware.set_preload(preload, entry.now);
  slot->hardware.set_timer_count(preload, entry.now);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_timer_start(CardNo card) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_timer_start", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  // Starting or stopping can move the next terminal count, so the delivery thread is woken to
  // recompute when it is due.
  slot->hardware.start_timer(entry.now);
  changed_locked();
  return kSuccess;
}

Status32 SimulatedCards::QL60258_timer_stop(CardNo card) {
  std::lock_guard lock(mutex_);
  const Entry entry = enter_locked("QL60258_timer_stop", card);
  if (entry.status != kSuccess) return entry.status;
  Slot* const slot = entry.slot;
  slot->hardware.stop_timer(entry.now);
  changed_locked();
  return kSuccess;
}

}  // namespace ql::sim

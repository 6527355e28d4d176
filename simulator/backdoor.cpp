/*
 * Lets a test reach straight into a simulated card. It can wire field inputs, read every register,
 * plant routine faults, and add or remove card defects. Each method holds the cards' mutex for its
 * whole run and looks the card up with slot_locked. Any change goes to the slot's CardHardware
 * stamped with the cards' current time. The order is fixed: change the hardware, then
 * collect_events_locked on the slot, then changed_locked. That way a status bit raised by the
 * change is gathered under the same lock that made it.
 */
#include "simulator/backdoor.h"

#include "simulator/simulated_cards.h"

namespace ql::sim {

bool Backdoor::set_field_port(CardNo card, int port, std::uint8_t value) {
  std::lock_guard lock(cards_.mutex_);
  auto* slot = cards_.slot_locked(card);
  // A port outside 0..kPortCount-1 is rejected here, before CardHardware indexes its port array
  // with it.
  if (slot == nullptr || port < 0 || port >= kPortCount) return false;
  slot->hardware.set_field(port, value, cards_.now());
  // A new field level can set a DIO status bit at once (with debounce code 0 it passes the filter
  // within set_field), so the slot's events are collected before the lock is released.
  cards_.collect_events_locked(*slot);
  cards_.changed_locked();
  return true;
}

bool Backdoor::set_field_point(CardNo card, int port, int bit, bool state) {
  std::lock_guard lock(cards_.mutex_);
  auto* slot = cards_.slot_locked(card);
  if (slot == nullptr || port < 0 || port >= kPortCount || bit < 0 || bit >= kBitsPerPort) {
    return false;
  }
  // For bit 3 the mask is 0x08: setting it turns a field of 0x05 into 0x0D, clearing it turns 0x0D
  // back into 0x05; the other seven lines keep their level.
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  const std::uint8_t field = slot->hardware.field(port);
  slot->hardware.set_field(port, state ? field | mask : field & ~mask, cards_.now());
  cards_.collect_events_locked(*slot);
  cards_.changed_locked();
  return true;
}

std::optional<CardSnapshot> Backdoor::inspect(CardNo card) {
  std::lock_guard lock(cards_.mutex_);
  auto* slot = cards_.slot_locked(card);
  if (slot == nullptr) return std::nullopt;
  CardHardware& hardware = slot->hardware;
  const auto time = cards_.now();
  // Brings filters, DIO edges and the timer up to the present first, so every value below is read
  // at one time and any edge that settled since the last call has already set its status bit.
  hardware.advance_to(time);
  cards_.collect_events_locked(*slot);

  CardSnapshot snapshot;
  snapshot.config = hardware.config();
  for (int port = 0; port < kPortCount; ++port) {
    snapshot.latches[port] = hardware.latch(port);
    snapshot.fields[port] = hardware.field(port);
    // The card already stands at `time`, so pins() does not advance it again and returns what the
    // port reads at that same instant.
    snapshot.pins[port] = hardware.pins(port, time);
    snapshot.debounce_codes[port] = hardware.debounce_code(port);
  }
  snapshot.dio_mask = hardware.dio_mask();
  snapshot.tc_mask = hardware.tc_mask();
  snapshot.polarity = hardware.polarity();
  // Read with the non-clearing getters, unlike the take_ methods the driver routines use, so
  // inspecting a card leaves its status words as they were.
  snapshot.dio_status = hardware.dio_status();
  snapshot.tc_status = hardware.tc_status();
  snapshot.timer_running = hardware.timer_running();
  snapshot.preload = hardware.preload();
  snapshot.timer_count = hardware.timer_count(time);
  snapshot.routine = slot->routine;
  snapshot.enabled = slot->enabled;
  snapshot.enable_cell = slot->enable_cell;
  snapshot.interrupt_requested = slot->requested;
  snapshot.awaiting_acknowledge = slot->awaiting_acknowledge;
  snapshot.interrupts_delivered = slot->interrupts_delivered;
  return snapshot;
}

bool Backdoor::fail(std::string_view routine, Status32 status, FaultRepeat repeat,
                    std::optional<CardNo> card) {
  std::lock_guard lock(cards_.mutex_);
  // Only the fault table changes; no card is touched, so no events are collected and
  // changed_locked is not called.
  return cards_.faults_.plant(routine, status, repeat, card);
}

void Backdoor::clear_faults() {
  std::lock_guard lock(cards_.mutex_);
  cards_.faults_.clear();
}

bool Backdoor::add_defect(CardNo card, const Defect& defect) {
  std::lock_guard lock(cards_.mutex_);
  auto* slot = cards_.slot_locked(card);
  if (slot == nullptr || !slot->hardware.add_defect(defect, cards_.now())) return false;
  cards_.collect_events_locked(*slot);
  cards_.changed_locked();
  return true;
}

bool Backdoor::clear_defects(CardNo card) {
  std::lock_guard lock(cards_.mutex_);
  auto* slot = cards_.slot_locked(card);
  if (slot == nullptr) return false;
  // The card settles at the present time under its defects before they are dropped; the lines are
  // then re-fed as a good card drives them.
  slot->hardware.clear_defects(cards_.now());
  cards_.collect_events_locked(*slot);
  cards_.changed_locked();
  return true;
}

bool Backdoor::initialised() {
  std::lock_guard lock(cards_.mutex_);
  return cards_.initialised_;
}

}  // namespace ql::sim

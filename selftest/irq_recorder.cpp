/*
 * Keeps one slot of atomic counters per card value. routine writes a slot from the driver's
 * thread, while reset and counts clear and read it from the checks' thread. attach sets the driver
 * that routine reads the status words through. enable_cell hands out the slot's plain cell for the
 * enable call.
 */
#include "selftest/irq_recorder.h"

#include <array>
#include <atomic>

namespace ql::selftest::irq_recorder {

namespace {

struct Slot {
  std::atomic<int> calls{0};
  std::atomic<std::uint16_t> dio_bits{0};
  std::atomic<int> tc_calls{0};
  std::int32_t cell = 0;
};

std::atomic<CardDriver*> attached{nullptr};
std::array<Slot, 256> slots;

Slot& slot_of(CardNo card) {
  // The cast keeps every CardNo within the 256 slots.
  return slots[static_cast<std::uint8_t>(card)];
}

}  // namespace

void attach(CardDriver* driver) {
  attached.store(driver);
}

std::int32_t routine(std::int32_t argument) {
  const auto card = static_cast<CardNo>(argument & 0xFF);
  Slot& slot = slot_of(card);
  std::int16_t dio = 0;
  std::int16_t tc = 0;
  if (CardDriver* driver = attached.load()) {
    // A failed read counts as a status of 0, so it adds no bits.
    if (driver->QL60258_IRQ_status_read(card, kStatusDio, &dio) != 0) dio = 0;
    if (driver->QL60258_IRQ_status_read(card, kStatusTc, &tc) != 0) tc = 0;
  }
  slot.dio_bits.fetch_or(static_cast<std::uint16_t>(dio));
  // Counts only the calls that found TC status set, apart from the total in calls.
  if (tc != 0) slot.tc_calls.fetch_add(1);
  // Counted last: a check that sees the call sees what it read.
  slot.calls.fetch_add(1);
  return 0;
}

void reset(CardNo card) {
  Slot& slot = slot_of(card);
  slot.calls.store(0);
  slot.dio_bits.store(0);
  slot.tc_calls.store(0);
}

Counts counts(CardNo card) {
  Slot& slot = slot_of(card);
  Counts counts;
  counts.calls = slot.calls.load();
  counts.dio_bits = slot.dio_bits.load();
  counts.tc_calls = slot.tc_calls.load();
  return counts;
}

std::int32_t* enable_cell(CardNo card) {
  return &slot_of(card).cell;
}

}  // namespace ql::selftest::irq_recorder

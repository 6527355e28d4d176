/*
 * Counts each card's interrupts from a plain routine the driver may call on its own thread, and
 * hands the counts to commands through take. Each card owns one of 256 slots of atomics, so the
 * routine and take share them without a lock. While no Attachment lives, the routine only counts
 * calls.
 */
#include "io_tool/irq_tally.h"

#include <array>
#include <atomic>
#include <limits>

namespace ql::io::irq_tally {

namespace {

// Marks a slot with no call stamped since the last take; take turns it into an empty first.
constexpr std::int64_t kNoCall = std::numeric_limits<std::int64_t>::min();

struct Slot {
  std::atomic<int> calls{0};
  std::atomic<int> dio_calls{0};
  std::atomic<int> tc_calls{0};
  std::atomic<std::uint16_t> dio_bits{0};
  std::atomic<std::int64_t> first{kNoCall};
  std::int32_t cell = 0;
};

std::atomic<CardDriver*> attached_driver{nullptr};
std::atomic<Pace*> attached_pace{nullptr};
std::array<Slot, 256> slots;

Slot& slot_of(CardNo card) {
  // The cast folds any card number into 0..255, so the index never leaves the array.
  return slots[static_cast<std::uint8_t>(card)];
}

}  // namespace

std::int32_t routine(std::int32_t argument) {
  const auto card = static_cast<CardNo>(argument & 0xFF);
  Slot& slot = slot_of(card);
  if (Pace* pace = attached_pace.load()) {
    std::int64_t none = kNoCall;
    // Only the first call after a take stamps the time: the exchange succeeds only while the slot
    // still holds kNoCall.
    slot.first.compare_exchange_strong(none, pace->now().count());
  }
  std::int16_t dio = 0;
  std::int16_t tc = 0;
  if (CardDriver* driver = attached_driver.load()) {
    // A refused read counts as a status word of zero.
    if (driver->QL60258_IRQ_status_read(card, kStatusDio, &dio) != 0) dio = 0;
    if (driver->QL60258_IRQ_status_read(card, kStatusTc, &tc) != 0) tc = 0;
  }
  if (dio != 0) {
    slot.dio_bits.fetch_or(static_cast<std::uint16_t>(dio));
    slot.dio_calls.fetch_add(1);
  }
  if (tc != 0) slot.tc_calls.fetch_add(1);
  // Counted last: a command that sees the call sees what it read.
  slot.calls.fetch_add(1);
  return 0;
}

Attachment::Attachment(CardDriver& driver, Pace& pace) {
  attached_pace.store(&pace);
  attached_driver.store(&driver);
}

Attachment::~Attachment() {
  attached_driver.store(nullptr);
  attached_pace.store(nullptr);
}

Tally take(CardNo card) {
  Slot& slot = slot_of(card);
  Tally tally;
  // Each counter is reset by its own exchange, so each count of a call arriving meanwhile lands in
  // this tally or the next.
  tally.calls = slot.calls.exchange(0);
  tally.dio_calls = slot.dio_calls.exchange(0);
  tally.tc_calls = slot.tc_calls.exchange(0);
  tally.dio_bits = slot.dio_bits.exchange(0);
  const std::int64_t first = slot.first.exchange(kNoCall);
  if (first != kNoCall) tally.first = Micros{first};
  return tally;
}

std::int32_t* enable_cell(CardNo card) {
  // The slot array is static, so this address stays the same for the whole run.
  return &slot_of(card).cell;
}

}  // namespace ql::io::irq_tally

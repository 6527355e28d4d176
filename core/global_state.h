// Data shared between the windows and the interrupt service routine.
//
// irq_service runs on whatever thread the driver calls it from, so every cell is an atomic of the
// cell's own width: every read and write is whole, no lock is taken on the interrupt path, and
// counter increments from two interrupts serviced at once lose no count.
//
// The per-card tables have 16 slots for card numbers 0 to 15. A card number outside that range
// (the probe finds up to 47, the interrupt argument carries up to 255, the selector text can
// hold anything) has no slot: card_slot() says so, and no code indexes a table without it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "driver/card_driver.h"

namespace ql {

inline constexpr std::size_t kCardSlots = 16;

template <typename T>
using CardTable = std::array<std::atomic<T>, kCardSlots>;

struct Global {
  CardTable<std::int32_t> dio_irq_count{};
  CardTable<std::int32_t> tc_irq_count{};
  CardTable<std::int16_t> dio_irq_status{};
  CardTable<std::int16_t> tc_irq_status{};
  // Raised by irq_service when one of its status reads failed: the card may still be waiting for
  // its words to be read before it raises another interrupt, so the Interrupt window reads them
  // even while the card is linked, and lowers the flag once such a read has succeeded.
  CardTable<std::uint8_t> irq_words_unread{};
  // Cells whose addresses are handed to QL60258_IRQ_enable. They stay at fixed addresses for the
  // whole run; the panel itself never reads or writes them, only the driver may.
  std::array<std::int32_t, kCardSlots> irq_link_cell{};

  std::atomic<std::int16_t> card_no{0};
  std::atomic<std::int16_t> last_status{0};
  std::atomic<std::int16_t> irq_seen{0};

  // The driver irq_service reads the status words from; set and cleared by a DriverLink
  // (driver_link.h), never by hand.
  std::atomic<CardDriver*> driver{nullptr};
  // Calls of irq_service under way: each counts itself before it looks at `driver`, so the end of
  // a link can wait until none of them is still inside the driver. Never reset.
  std::atomic<std::int32_t> irq_calls_under_way{0};
};

// The one instance: irq_service is a plain function handed to the driver and reaches it here.
Global& global();

// Puts every cell back to zero and forgets the driver (a DriverLink starts from here). The count of
// calls under way is left alone: it belongs to the calls.
void reset(Global& g);

// The table slot of a card number, or empty when the tables hold no slot for it.
constexpr std::optional<std::size_t> card_slot(std::int64_t card) {
  if (card < 0 || card >= static_cast<std::int64_t>(kCardSlots)) return std::nullopt;
  return static_cast<std::size_t>(card);
}

// Reads a table cell, 0 when there is no slot.
template <typename T>
T load_slot(const CardTable<T>& table, std::optional<std::size_t> slot) {
  return slot ? table[*slot].load() : T{0};
}

// Adds one to a counter; a counter at its maximum stays there instead of wrapping negative.
void increment_saturating(std::atomic<std::int32_t>& counter);

// The interrupt service routine handed to the driver. Sets irq_seen, reads the card's DIO and TC
// status words into its slots (statuses stored in last_status only), and counts the interrupt:
// the DIO counter when the DIO word is not 0, else the TC counter when the TC word is not 0.
// A failed read raises the card's irq_words_unread flag.
// A card number without a slot is acknowledged (both words read into scratch cells) but counted
// nowhere. Without a linked driver it reads nothing. Returns 0.
std::int32_t irq_service(std::int32_t argument);

}  // namespace ql

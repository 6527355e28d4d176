#include "core/global_state.h"

#include <limits>

#include "base/scope_exit.h"
#include "core/status.h"

namespace ql {
namespace {

// Constant-initialised: it exists before any code runs, so the driver may call irq_service at
// any moment without a first-use guard on the interrupt path.
constinit Global g_global{};

// Reads one status word of a card into `cell`, which holds the value a failed read leaves behind,
// records the read's status, and raises `failed` when the read failed.
std::int16_t read_status_word(CardDriver& driver, CardNo card, IrqItem item, std::int16_t cell,
                              Global& g, bool& failed) {
  const StatusCode status = to_status(driver.QL60258_IRQ_status_read(card, item, &cell));
  g.last_status.store(status, std::memory_order_release);
  if (status != 0) failed = true;
  return cell;
}

}  // namespace

Global& global() {
  return g_global;
}

void reset(Global& g) {
  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    g.dio_irq_count[slot].store(0);
    g.tc_irq_count[slot].store(0);
    g.dio_irq_status[slot].store(0);
    g.tc_irq_status[slot].store(0);
    g.irq_words_unread[slot].store(0);
    g.irq_link_cell[slot] = 0;
  }
  g.card_no.store(0);
  g.last_status.store(0);
  g.irq_seen.store(0);
  g.driver.store(nullptr);
}

void increment_saturating(std::atomic<std::int32_t>& counter) {
  std::int32_t current = counter.load();
  // A failed exchange reloads `current`, so a count added by another thread is never lost.
  while (current != std::numeric_limits<std::int32_t>::max() &&
         !counter.compare_exchange_weak(current, current + 1)) {
  }
}

std::int32_t irq_service(std::int32_t argument) {
  Global& g = global();
  // Raised before the reads: a refresh that runs in between shows the previous words, never
  // misses this interrupt's. The one full barrier on this path keeps it ahead of the reads; the
  // stores after it only publish values (release: each is whole and in order, and a full barrier
  // per store would cost more than the driver's own work).
  g.irq_seen.store(1);
  const auto card_number = static_cast<std::uint32_t>(argument) & 0xFFU;
  const auto card = static_cast<CardNo>(card_number);
  // Counted before the driver is looked up, both sequentially consistent: a link that ends
  // (clears the driver, then waits for the count) either sees this call or is seen by it.
  g.irq_calls_under_way.fetch_add(1);
  const ScopeExit left([&g] { g.irq_calls_under_way.fetch_sub(1); });
  CardDriver* const driver = g.driver.load();
  if (driver == nullptr) return 0;

  const std::optional<std::size_t> slot = card_slot(card_number);
  if (!slot) {
    // No slot to keep the words in: reading them still acknowledges the card's interrupt.
    bool ignored = false;
    read_status_word(*driver, card, kStatusDio, 0, g, ignored);
    read_status_word(*driver, card, kStatusTc, 0, g, ignored);
    return 0;
  }

  bool failed = false;
  const std::int16_t dio_word =
      read_status_word(*driver, card, kStatusDio, g.dio_irq_status[*slot].load(), g, failed);
  g.dio_irq_status[*slot].store(dio_word, std::memory_order_release);
  const std::int16_t tc_word =
      read_status_word(*driver, card, kStatusTc, g.tc_irq_status[*slot].load(), g, failed);
  g.tc_irq_status[*slot].store(tc_word, std::memory_order_release);
  if (failed) g.irq_words_unread[*slot].store(1, std::memory_order_release);

  // The words this interrupt read decide, not whatever another thread stored since.
  if (dio_word != 0) {
    increment_saturating(g.dio_irq_count[*slot]);
  } else if (tc_word != 0) {
    increment_saturating(g.tc_irq_count[*slot]);
  }
  return 0;
}

}  // namespace ql

// What a long run measures and reports: the process's resident memory, and per card the
// interrupts the simulated card delivered against those the panel counted.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/global_state.h"
#include "driver/card_driver.h"
#include "simulator/simulated_cards.h"

namespace ql::soak {

// The resident set size of this process in bytes (/proc/self/statm), 0 when it cannot be read.
std::uint64_t resident_bytes();

// The bytes the program has allocated and not freed, as the allocator counts them (the
// sanitizer's allocator in a sanitizer build, glibc's otherwise). Unlike the resident size it
// leaves out what the allocator keeps for itself (caches, a sanitizer's quarantine), so a leak
// shows here first.
std::uint64_t heap_in_use();

// Whether a sanitizer's allocator serves the program. Its resident size then also grows with what
// the sanitizer keeps for itself over a long run, while the heap in use stays flat.
bool sanitizer_allocator();

struct CardCounts {
  CardNo card = 0;
  std::uint64_t delivered = 0;   // calls of the interrupt routine, from the simulator's back door
  std::int64_t dio_counted = 0;  // dio_irq_count
  std::int64_t tc_counted = 0;   // tc_irq_count
  // The panel's counters stop at the largest 32-bit count (a few hours of card 0's storm on
  // an optimised build); from then on they cannot be compared with the deliveries.
  bool full() const {
    constexpr std::int64_t kFull = std::numeric_limits<std::int32_t>::max();
    return dio_counted >= kFull || tc_counted >= kFull;
  }
  bool equal() const {
    return !full() && delivered == static_cast<std::uint64_t>(dio_counted + tc_counted);
  }
};

// The counts of every simulated card with a table slot, as they stand now. The panel's counters
// are read before the card's deliveries, and a card counts a delivery before it calls the
// routine, so while the cards run the delivered count is never below the counted one.
std::vector<CardCounts> card_counts(sim::SimulatedCards& cards, const Global& shared);

// "card 0: delivered 1234, counted 1234 (DIO 34, TC 1200): equal". While the cards run
// (`running`), calls made while the counts were read, and one under way, are delivered and not
// yet counted: more delivered than counted is then expected, more counted never is.
std::string counts_line(const CardCounts& counts, bool running = false);

// Memory in MiB with one decimal: "85.3 MiB".
std::string mebibytes(std::uint64_t bytes);

}  // namespace ql::soak

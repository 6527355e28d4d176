/*
 * Measures a long run's memory and per-card interrupt counts and turns them into report text. A
 * compile-time check for an address or thread sanitizer decides whether heap_in_use asks the
 * sanitizer's allocator or glibc's mallinfo2, and sanitizer_allocator reports the same choice.
 * card_counts reads the panel's counters and then the simulator's deliveries for each card, and
 * counts_line compares the two into one line with a verdict.
 */
#include "soak/soak_report.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces a sanitizer through these predefined macros; Clang reports it through
// __has_feature instead, hence the second branch.
#define QL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QL_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef QL_SANITIZER_ALLOCATOR
// From the sanitizers' allocator interface (sanitizer/allocator_interface.h, which GCC's
// packages do not install): the bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace ql::soak {

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size_pages = 0;
  std::uint64_t resident_pages = 0;
  // statm holds the total size and then the resident size, both in pages; if either cannot be read
  // the result is 0.
  if (!(statm >> size_pages >> resident_pages)) return 0;
  return resident_pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t heap_in_use() {
#ifdef QL_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // uordblks counts the bytes in use from the arenas and hblkhd the bytes in separately mapped
  // blocks, so the sum covers both kinds of allocation.
  return info.uordblks + info.hblkhd;
#endif
}

bool sanitizer_allocator() {
#ifdef QL_SANITIZER_ALLOCATOR
  return true;
#else
  return false;
#endif
}

std::vector<CardCounts> card_counts(sim::SimulatedCards& cards, const Global& shared) {
  std::vector<CardCounts> counts;
  for (const CardNo card : cards.card_numbers()) {
    const auto slot = card_slot(card);
    // A card with no table slot has no counters in the shared state, so it is left out of the
    // report.
    if (!slot) continue;
    // The panel's counters are loaded here, before the snapshot below, which is the order the
    // header's promise about running cards rests on.
    CardCounts counted{.card = card,
                       .dio_counted = shared.dio_irq_count[*slot].load(),
                       .tc_counted = shared.tc_irq_count[*slot].load()};
    const auto snapshot = cards.backdoor().inspect(card);
    // A card whose snapshot cannot be taken is dropped altogether rather than reported with zero
    // deliveries.
    if (!snapshot) continue;
    counted.delivered = snapshot->interrupts_delivered;
    counts.push_back(counted);
  }
  return counts;
}

std::string counts_line(const CardCounts& counts, bool running) {
  const auto counted = static_cast<std::uint64_t>(counts.dio_counted + counts.tc_counted);
  std::string verdict = "equal";
  // A full counter is checked first because it makes every other comparison meaningless. Example
  // while running: delivered 1240, counted 1234 gives "6 delivered while reading". When not
  // running, only an exact match gives "equal".
  if (counts.full()) {
    verdict = "A COUNTER IS FULL, the counts cannot be compared";
  } else if (running && counts.delivered > counted) {
    verdict = std::to_string(counts.delivered - counted) + " delivered while reading";
  } else if (running && counts.delivered < counted) {
    verdict = "MORE COUNTED THAN DELIVERED";
  } else if (!counts.equal()) {
    verdict = "DIFFERENT";
  }
  return "card " + std::to_string(counts.card) + ": delivered " + std::to_string(counts.delivered) +
         ", counted " + std::to_string(counted) + " (DIO " + std::to_string(counts.dio_counted) +
         ", TC " + std::to_string(counts.tc_counted) + "): " + verdict;
}

std::string mebibytes(std::uint64_t bytes) {
  char text[32];
  // Example: 89478485 bytes divided by 1048576 is about 85.33, printed as "85.3 MiB".
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace ql::soak

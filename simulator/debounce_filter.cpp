/*
 * Debounces the eight lines of one port. feed records the new line level and stamps each bit that
 * changed with the time. settle lets through each differing bit whose level has held for at least
 * the hold time, and reports which ones flipped. The output changes only in settle. next_settle
 * predicts when the next waiting bit will pass, and restore sets all three parts without stamping.
 */
#include "simulator/debounce_filter.h"

#include <algorithm>

namespace ql::sim {

using std::chrono::microseconds;

namespace {
// Indexed by debounce code: 0 gives no hold, 1 gives 10,000 µs, 2 gives 5,000 µs, 3 gives 1,000
// µs.
constexpr std::array<microseconds, 4> kHoldTimes = {microseconds{0}, microseconds{10'000},
                                                    microseconds{5'000}, microseconds{1'000}};
}  // namespace

std::optional<microseconds> debounce_hold_time(int code) {
  if (code < 0 || code >= static_cast<int>(kHoldTimes.size())) return std::nullopt;
  return kHoldTimes[static_cast<std::size_t>(code)];
}

std::uint8_t DebounceFilter::settle(microseconds now, microseconds hold) {
  const std::uint8_t waiting = input_ ^ output_;
  // The usual case on every driver call: the line has been steady for longer than any hold.
  if (waiting == 0) return 0;
  std::uint8_t changed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
    // Example: a bit that changed at 2,000 µs under a 5,000 µs hold passes at now = 7,000 or
    // later; with hold 0 it passes at once.
    if ((waiting & mask) != 0 && input_since_[bit] + hold <= now) changed |= mask;
  }
  // XOR flips only the bits that qualified, each of which then matches the input.
  output_ ^= changed;
  return changed;
}

void DebounceFilter::feed(std::uint8_t line, microseconds now) {
  const std::uint8_t changed = input_ ^ line;
  for (int bit = 0; bit < 8; ++bit) {
    // Only changed bits are restamped. A bit that flips and flips back before passing matches the
    // output again and stops waiting.
    if ((changed & (1u << bit)) != 0) input_since_[bit] = now;
  }
  input_ = line;
}

void DebounceFilter::restore(std::uint8_t line, std::uint8_t output,
                             const std::array<microseconds, 8>& since) {
  input_ = line;
  output_ = output;
  input_since_ = since;
}

std::optional<microseconds> DebounceFilter::next_settle(microseconds hold) const {
  const std::uint8_t waiting = input_ ^ output_;
  std::optional<microseconds> earliest;
  for (int bit = 0; bit < 8; ++bit) {
    if ((waiting & (1u << bit)) == 0) continue;
    // `due` may already lie in the past when the caller has not settled since.
    const microseconds due = input_since_[bit] + hold;
    earliest = earliest ? std::min(*earliest, due) : due;
  }
  return earliest;
}

}  // namespace ql::sim

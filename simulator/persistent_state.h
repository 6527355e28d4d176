// The simulated cards' registers kept between two runs of a program, as a text, so that the cards
// of the next run start where the last run left them, as powered cards on the bench would.
//
// The text is line based, one card after the other, every number in decimal:
//
//   ql60258-sim-state 1
//   # any line that starts with '#' is a comment; blank lines are skipped
//   card 0 saved-at-us 1718000000123456
//   config 8
//   port 0 latch 0 debounce 1 filtered 0           (one line for each port, 0 to 5)
//   change port 0 bit 3 held-us 1500               (any number: inputs not yet through debounce)
//   dio-mask 0 tc-mask 0
//   polarity 0
//   dio-status 0 tc-status 0
//   timer-running 1 preload 49999 count 12345
//   end
//
// The first line names the format and its version. Each card's block names the card (0 to 47)
// and the wall-clock time it was saved at (microseconds since 1970-01-01 00:00 UTC), holds each
// line once (the `change` lines excepted) and ends with `end`. Every value must lie in its
// register's range. The reader takes the text as untrusted: anything else is refused with the
// line number and what is wrong.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "simulator/card_registers.h"

namespace ql::sim {

class SimulatedCards;

inline constexpr std::string_view kSavedStateFormat = "ql60258-sim-state";
inline constexpr int kSavedStateVersion = 1;

// The most a card can have been kept: longer gaps count as this long, so that no count of the
// time between overflows.
inline constexpr std::chrono::microseconds kLongestKeep = std::chrono::hours{24 * 365 * 100};

struct SavedCard {
  CardNo card = 0;
  std::int64_t saved_at_us = 0;  // wall clock, microseconds since 1970-01-01 00:00 UTC
  CardRegisters registers;

  bool operator==(const SavedCard&) const = default;
};

// The text of the cards, in the order given.
std::string saved_state_text(const std::vector<SavedCard>& cards);

// The cards of a text, or why the text is not one: "line 7: ...".
Result<std::vector<SavedCard>> parse_saved_state(std::string_view text);

// Every card of `cards` as it stands now, stamped `wall_now_us`, beside the cards of `earlier`
// that `cards` does not hold (kept as they were); in the order of the card numbers.
std::vector<SavedCard> save_cards(SimulatedCards& cards, std::int64_t wall_now_us,
                                  const std::vector<SavedCard>& earlier);

// Gives each card of `cards` that `saved` holds its registers, aged by the wall-clock time since
// they were saved (none when the clock has gone back, at most kLongestKeep).
void restore_cards(SimulatedCards& cards, const std::vector<SavedCard>& saved,
                   std::int64_t wall_now_us);

}  // namespace ql::sim

// The input debounce of one 8-bit port.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ql::sim {

// Hold time of a debounce code: 0 "No Debounce" 0 ms, 1 "100 Hz" 10 ms, 2 "200 Hz" 5 ms,
// 3 "1 KHz" 1 ms. Codes outside 0..3 have none.
std::optional<std::chrono::microseconds> debounce_hold_time(int code);

// A change of an input bit reaches the output only once the input has held the new state for the
// hold time; a pulse shorter than that never shows. Each bit is filtered on its own. The filter
// has no clock of its own: the owner feeds it the line whenever the line changes and settles it
// whenever it looks at the output, always with non-decreasing times.
class DebounceFilter {
 public:
  std::uint8_t output() const { return output_; }
  std::uint8_t input() const { return input_; }
  // Whether some input bit differs from the output, waiting for its hold time.
  bool waiting() const { return input_ != output_; }

  // Lets through every input bit that differs from the output and has held its state for `hold`
  // by `now`. Returns the output bits that changed.
  std::uint8_t settle(std::chrono::microseconds now, std::chrono::microseconds hold);

  // The line becomes `line` at `now`; bits that change start their hold time at `now`. Settle up
  // to `now` first, so that a change that was due before `now` is not lost.
  void feed(std::uint8_t line, std::chrono::microseconds now);

  // When the earliest waiting bit reaches the output if the line stays as it is; nothing when the
  // output already equals the input.
  std::optional<std::chrono::microseconds> next_settle(std::chrono::microseconds hold) const;

  // Since when input bit `bit` (0..7) has held its level.
  std::chrono::microseconds held_since(int bit) const { return input_since_[bit]; }

  // Puts the filter in a state kept from before: the line `line`, the output `output`, and for
  // each bit the time since which the line has held its level.
  void restore(std::uint8_t line, std::uint8_t output,
               const std::array<std::chrono::microseconds, 8>& since);

 private:
  std::uint8_t input_ = 0;
  std::uint8_t output_ = 0;
  std::array<std::chrono::microseconds, 8> input_since_{};
};

}  // namespace ql::sim

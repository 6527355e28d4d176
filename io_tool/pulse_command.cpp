// pulse: an output turned over for a while, then put back as it was, whatever ends the wait.
#include "io_tool/commands.h"

namespace ql::io {

CommandResult run_pulse(Context& c, const PulseRequest& request) {
  const Point point = request.point;
  const std::string label = output_label(point);
  const Answer<int> word = c.card.config_read();
  if (!word) return refused(word.error());
  // A clear bit for the port in the config word means input mode.
  if ((*word >> point.port & 1) == 0) {
    // A port in input mode drives no pin, and its latch cannot be read to be put back.
    return CommandError{1, label + " is on port " + std::to_string(point.port) +
                               ", which is in input mode: set it to output first (mode " +
                               std::to_string(point.port) + "=out)"};
  }
  const Answer<int> before = c.card.point_read(point.port, point.bit);
  if (!before) return refused(before.error());
  // The opposite of the current state: 0 becomes 1 and 1 becomes 0.
  const int during = 1 - *before;
  if (auto done = c.card.point_set(point.port, point.bit, during); !done) {
    return refused(done.error());
  }
  const Micros started = c.pace.now();
  const auto width_ms = static_cast<std::int64_t>(request.width.count());
  c.out.result(label + "=" + std::to_string(during) + " for " + std::to_string(width_ms) + " ms",
               Json()
                   .add("point", label)
                   .add("port", point.port)
                   .add("bit", point.bit)
                   .add("value", during)
                   .add("width_ms", width_ms));
  // False when the wait ended before the full width; the point is put back either way.
  const bool full = wait_until(c, started + request.width);
  const Answer<Done> back = c.card.point_set(point.port, point.bit, *before);
  // Measured after the restore, so it includes the time the restore took.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(c.pace.now() - started).count();
  // The restored state is only reported when the restore succeeded.
  if (back) {
    c.out.result(label + "=" + std::to_string(*before) + " after " + std::to_string(ms) + " ms" +
                     (full ? "" : " (interrupted)"),
                 Json()
                     .add("point", label)
                     .add("port", point.port)
                     .add("bit", point.bit)
                     .add("value", *before)
                     .add("after_ms", static_cast<std::int64_t>(ms))
                     .add("interrupted", !full));
  }
  // A failed restore is returned ahead of an interruption, since the point may then still hold the
  // pulse value.
  if (!back) return refused(back.error());
  // Being cut short is still an error for the caller, even though the point is back.
  if (!full) {
    return CommandError{1, "the pulse was cut short after " + std::to_string(ms) + " ms; " + label +
                               " is back at " + std::to_string(*before)};
  }
  return std::nullopt;
}

}  // namespace ql::io

// irq count, irq mask and irq polarity: the card's interrupt logic.
#include <cstdio>

#include "io_tool/commands.h"
#include "io_tool/irq_tally.h"

namespace ql::io {

namespace {

// The span in microseconds gives the seconds and the rate: 100 interrupts over 10 000 000 us give
// 10.000000 s and 10.000000 per second. A zero span gives a rate of 0 instead of a division by
// zero, and a count of exactly 1 takes the singular.
void show_count(Context& c, const char* source, int count, Micros span) {
  const double seconds = static_cast<double>(span.count()) / 1e6;
  const double rate = seconds > 0 ? count / seconds : 0.0;
  char rate_text[32];
  std::snprintf(rate_text, sizeof rate_text, "%.6f", rate);
  c.out.result(std::string(source) + " " + std::to_string(count) +
                   (count == 1 ? " interrupt" : " interrupts") + " in " + seconds_text(span) +
                   " s: " + rate_text + " per second",
               Json()
                   .add("source", source)
                   .add("count", count)
                   .add_fixed("seconds", seconds)
                   .add_fixed("rate", rate));
}

}  // namespace

// Only the masks of the sources asked for are checked, and a zero mask gives a note, not an error;
// then the routine is linked, the tally reset, the interrupt enabled, the wait done and the
// interrupt disabled, in that order.
CommandResult run_irq_count(Context& c, const IrqCountRequest& request) {
  const Answer<int> enabled = c.card.status_read(kStatusEnable);
  if (!enabled) return refused(enabled.error());
  if (*enabled != 0) {
    return CommandError{1, "the interrupt of card " + std::to_string(c.card.card()) +
                               " is enabled already, by another program: not taking it over"};
  }
  struct Source {
    bool counted;
    IrqSource source;
    const char* name;
  };
  for (const auto& [counted, source, name] :
       {Source{request.dio, kIrqDio, "DIO"}, Source{request.tc, kIrqTc, "TC"}}) {
    if (!counted) continue;
    const Answer<int> mask = c.card.mask_read(source);
    if (!mask) return refused(mask.error());
    if (*mask == 0) {
      c.out.note(std::string("the ") + name + " interrupt mask of card " +
                 std::to_string(c.card.card()) + " is 0: no " + name +
                 " interrupt can come (see irq mask)");
    }
  }
  if (auto done = c.card.link(&irq_tally::routine); !done) return refused(done.error());
  // The tally taken here is thrown away, so that the one taken after disabling is the one
  // reported.
  irq_tally::take(c.card.card());
  if (auto done = c.card.enable(irq_tally::enable_cell(c.card.card())); !done) {
    return refused(done.error());
  }
  const Micros started = c.pace.now();
  // The result of the wait is not used: a stop request or a broken output ends the counting early,
  // but the counts so far are still printed and the run still succeeds unless disabling fails.
  wait_until(c,
             request.duration ? std::optional<Micros>(started + *request.duration) : std::nullopt);
  // The interrupt is disabled before the span and the tally are read, and a refused disable is
  // reported only after the counts have been printed, so they are not lost.
  const Answer<Done> disabled = c.card.disable();
  const Micros span = c.pace.now() - started;
  const irq_tally::Tally tally = irq_tally::take(c.card.card());
  if (request.dio) show_count(c, "dio", tally.dio_calls, span);
  if (request.tc) show_count(c, "tc", tally.tc_calls, span);
  if (!disabled) return refused(disabled.error());
  return std::nullopt;
}

// With neither mask given, both are read and shown; with one or both given, only those are
// written, and the value shown is the one written, not read back. DIO is handled before TC, so a
// refusal at TC leaves a DIO write in place.
CommandResult run_irq_mask(Context& c, const IrqMaskRequest& request) {
  const bool show = !request.dio && !request.tc;
  struct Mask {
    std::optional<int> wanted;
    IrqSource source;
    const char* key;
    int digits;  // hexadecimal digits; 0: decimal
  };
  for (const auto& [wanted, source, key, digits] :
       {Mask{request.dio, kIrqDio, "dio-mask", 2}, Mask{request.tc, kIrqTc, "tc-mask", 0}}) {
    int mask = 0;
    if (wanted) {
      if (auto done = c.card.mask_set(source, *wanted); !done) return refused(done.error());
      mask = *wanted;
    } else if (show) {
      const Answer<int> read = c.card.mask_read(source);
      if (!read) return refused(read.error());
      mask = *read;
    } else {
      continue;
    }
    std::string json_key(key);
    // Turns "dio-mask" into the JSON key "dio_mask"; each key here must contain a hyphen.
    json_key[json_key.find('-')] = '_';
    // The DIO mask is shown as two hexadecimal digits (15 gives 0x0F) and the TC mask in decimal.
    const std::string text =
        digits > 0 ? hex(static_cast<std::uint32_t>(mask), digits) : std::to_string(mask);
    c.out.result(std::string(key) + "=" + text, Json().add(json_key, mask));
  }
  return std::nullopt;
}

// A polarity that is given is written and shown without being read back; otherwise it is read.
// Either way it is shown as two hexadecimal digits, so 1 gives 0x01.
CommandResult run_irq_polarity(Context& c, const IrqPolarityRequest& request) {
  int polarity = 0;
  if (request.polarity) {
    if (auto done = c.card.polarity_set(*request.polarity); !done) return refused(done.error());
    polarity = *request.polarity;
  } else {
    const Answer<int> read = c.card.polarity_read();
    if (!read) return refused(read.error());
    polarity = *read;
  }
  c.out.result("polarity=" + hex(static_cast<std::uint32_t>(polarity), 2),
               Json().add("polarity", polarity));
  return std::nullopt;
}

}  // namespace ql::io

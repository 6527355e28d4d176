// watch: each change of the inputs, with its time, through the card's DIO interrupt where the
// card allows it and by reading the ports every millisecond elsewhere.
//
// The DIO interrupt logic counts one edge per input, the one its polarity bit picks. To see both
// edges of an input, the watch keeps each watched bit's polarity at the input's level (rising
// while it is 0, falling while it is 1), so that whichever change comes next raises an
// interrupt. An interrupt makes the watch read port 0: a bit that changed is one edge; a bit
// whose status bit was set but which reads as before went and came back in the meantime (both
// edges). After turning a polarity the watch reads the port again, for a change that came just
// before the turn and raised nothing.
#include <array>
#include <vector>

#include "io_tool/commands.h"
#include "io_tool/irq_tally.h"

namespace ql::io {

namespace {

// After an interrupt the polarity is brought in line with the inputs; inputs that keep changing
// while that happens are left to the next tick after this many rounds.
constexpr int kMostPolarityRounds = 8;

std::string ranges_text(const std::vector<int>& indices) {
  std::string text;
  for (std::size_t i = 0; i < indices.size();) {
    std::size_t last = i;
    while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += input_label(point_at(indices[i]));
    if (last > i) text += " to " + input_label(point_at(indices[last]));
    i = last + 1;
  }
  return text;
}

class Watch {
 public:
  Watch(Context& c, const WatchRequest& request) : c_(c), request_(request) {
    if (request.points.empty()) {
      bits_.fill(0xFF);
    } else {
      for (Point point : request.points)
        bits_[point.port] |= static_cast<std::uint8_t>(1u << point.bit);
    }
  }

  CommandResult run() {
    CommandResult result = watch();
    const Micros watched = c_.pace.now() - start_;
    if (CommandResult restored = restore(); restored && !result) result = restored;
    c_.out.result("watched " + seconds_text(watched) + " s: " + std::to_string(changes_) +
                      (changes_ == 1 ? " change" : " changes"),
                  Json()
                      .add_fixed("seconds", static_cast<double>(watched.count()) / 1e6)
                      .add("changes", changes_));
    return result;
  }

 private:
  CommandResult watch() {
    start_ = c_.pace.now();
    std::string why_polled;
    if (bits_[0] != 0) {
      auto why = why_no_interrupt();
      if (!why) return refused(why.error());
      why_polled = *why;
      if (why_polled.empty()) irq_bits_ = bits_[0];
    }
    for (int port = 0; port < kPortCount; ++port) {
      if (bits_[port] == 0) continue;
      const Answer<int> levels = c_.card.port_read(port);
      if (!levels) return refused(levels.error());
      last_[port] = static_cast<std::uint8_t>(*levels);
    }
    announce(why_polled);
    if (irq_bits_ != 0) {
      if (CommandResult error = start_interrupts()) return error;
    }
    start_ = c_.pace.now();
    while (!c_.stop.load() && !c_.out.broken()) {
      c_.pace.sleep_for(kTick);
      const Micros now = c_.pace.now();
      if (irq_bits_ != 0) {
        const irq_tally::Tally tally = irq_tally::take(c_.card.card());
        // A call still under way when the tally was taken may have left its status bits in it
        // and its count for the next take: the bits alone are an interrupt too.
        if (tally.calls > 0 || tally.dio_bits != 0) {
          if (CommandResult error = interrupted(tally, now)) return error;
        }
      }
      for (int port = 0; port < kPortCount; ++port) {
        const std::uint8_t polled = port == 0 ? bits_[0] & ~irq_bits_ : bits_[port];
        if (polled == 0) continue;
        const Answer<int> levels = c_.card.port_read(port);
        if (!levels) return refused(levels.error());
        report_changes(port, polled, static_cast<std::uint8_t>(*levels), now, "polling");
      }
      if (request_.duration && now - start_ >= *request_.duration) break;
    }
    return std::nullopt;
  }

  // Why the inputs of port 0 cannot be watched through the interrupt ("" when they can).
  Answer<std::string> why_no_interrupt() {
    const Answer<int> config = c_.card.config_read();
    if (!config) return Failure{config.error()};
    if ((*config & 1) != 0) return std::string("port 0 is in output mode");
    const Answer<int> enabled = c_.card.status_read(kStatusEnable);
    if (!enabled) return Failure{enabled.error()};
    if (*enabled != 0)
      return std::string("the card's interrupt is enabled already, by another program");
    return std::string();
  }

  void announce(const std::string& why_polled) {
    std::vector<int> by_interrupt;
    std::vector<int> by_polling;
    for (int index = 0; index < kPointCount; ++index) {
      const Point point = point_at(index);
      if ((bits_[point.port] >> point.bit & 1) == 0) continue;
      const bool interrupt = point.port == 0 && (irq_bits_ >> point.bit & 1) != 0;
      (interrupt ? by_interrupt : by_polling).push_back(index);
    }
    const auto labels = [](const std::vector<int>& indices) {
      std::vector<std::string> texts;
      for (int index : indices) texts.push_back(input_label(point_at(index)));
      return texts;
    };
    if (!by_interrupt.empty()) {
      c_.out.result("watching " + ranges_text(by_interrupt) + " by interrupt",
                    Json().add("watching", labels(by_interrupt)).add("by", "interrupt"));
    }
    if (!by_polling.empty()) {
      Json json;
      json.add("watching", labels(by_polling)).add("by", "polling").add("every_ms", 1);
      std::string plain = "watching " + ranges_text(by_polling) + " by polling every 1 ms";
      if (!why_polled.empty()) {
        json.add("no_interrupt", why_polled);
        plain += " (no DIO interrupt: " + why_polled + ")";
      }
      c_.out.result(plain, json);
    }
  }

  CommandResult start_interrupts() {
    const Answer<int> mask = c_.card.mask_read(kIrqDio);
    if (!mask) return refused(mask.error());
    const Answer<int> polarity = c_.card.polarity_read();
    if (!polarity) return refused(polarity.error());
    saved_mask_ = *mask;
    saved_polarity_ = *polarity;
    polarity_ = *polarity;
    if (CommandResult error = follow_inputs()) return error;
    if (auto done = c_.card.mask_set(kIrqDio, irq_bits_); !done) return refused(done.error());
    mask_changed_ = true;
    // Edges counted before the watch are not its business.
    if (auto cleared = c_.card.status_read(kStatusDio); !cleared) return refused(cleared.error());
    if (auto done = c_.card.link(&irq_tally::routine); !done) return refused(done.error());
    irq_tally::take(c_.card.card());
    if (auto done = c_.card.enable(irq_tally::enable_cell(c_.card.card())); !done) {
      return refused(done.error());
    }
    enabled_ = true;
    return follow_inputs();
  }

  // Sets each watched bit's polarity to its input's level and reads port 0 again, until the
  // inputs hold still; a change seen on the way is reported.
  CommandResult follow_inputs() {
    for (int round = 0; round < kMostPolarityRounds; ++round) {
      const int wanted = (polarity_ & ~irq_bits_) | (last_[0] & irq_bits_);
      if (wanted == polarity_) return std::nullopt;
      if (auto done = c_.card.polarity_set(wanted); !done) return refused(done.error());
      polarity_ = wanted;
      polarity_changed_ = true;
      const Answer<int> levels = c_.card.port_read(0);
      if (!levels) return refused(levels.error());
      report_changes(0, irq_bits_, static_cast<std::uint8_t>(*levels), c_.pace.now(), "interrupt");
    }
    return std::nullopt;
  }

  CommandResult interrupted(const irq_tally::Tally& tally, Micros now) {
    const Micros at = tally.first.value_or(now);
    const Answer<int> read = c_.card.port_read(0);
    if (!read) return refused(read.error());
    const auto levels = static_cast<std::uint8_t>(*read);
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      const auto mask = static_cast<std::uint8_t>(1u << bit);
      if ((irq_bits_ & mask) == 0) continue;
      const int was = last_[0] & mask ? 1 : 0;
      const int is = levels & mask ? 1 : 0;
      if (was != is) {
        report(Point{0, bit}, is, at, "interrupt");
      } else if ((tally.dio_bits & mask) != 0) {
        report(Point{0, bit}, 1 - was, at, "interrupt");
        report(Point{0, bit}, was, at, "interrupt");
      }
    }
    last_[0] = static_cast<std::uint8_t>((last_[0] & ~irq_bits_) | (levels & irq_bits_));
    return follow_inputs();
  }

  void report_changes(int port, std::uint8_t watched, std::uint8_t levels, Micros at,
                      const char* by) {
    const std::uint8_t changed = (levels ^ last_[port]) & watched;
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      if ((changed >> bit & 1) != 0) report(Point{port, bit}, levels >> bit & 1, at, by);
    }
    last_[port] = static_cast<std::uint8_t>((last_[port] & ~watched) | (levels & watched));
  }

  void report(Point point, int value, Micros at, const char* by) {
    const bool rising = value != 0;
    if ((rising && request_.edges == Edges::kFalling) ||
        (!rising && request_.edges == Edges::kRising)) {
      return;
    }
    ++changes_;
    const Micros since = std::max(at - start_, Micros{0});
    const std::string label = input_label(point);
    const char* edge = rising ? "rising" : "falling";
    c_.out.result(
        seconds_text(since) + " " + label + " " + edge + " " + std::to_string(value) + " " + by,
        Json()
            .add_fixed("time", static_cast<double>(since.count()) / 1e6)
            .add("point", label)
            .add("port", point.port)
            .add("bit", point.bit)
            .add("edge", edge)
            .add("value", value)
            .add("by", by));
  }

  // Puts back what the watch changed for itself; every step runs, the first refusal is kept.
  CommandResult restore() {
    CommandResult first;
    const auto step = [&first](const Answer<Done>& done) {
      if (!done && !first) first = refused(done.error());
    };
    if (enabled_) step(c_.card.disable());
    if (mask_changed_) {
      step(c_.card.mask_set(kIrqDio, 0));
      // The status bits the watch's own mask set go with it.
      const Answer<int> cleared = c_.card.status_read(kStatusDio);
      if (!cleared && !first) first = refused(cleared.error());
    }
    if (polarity_changed_) step(c_.card.polarity_set(saved_polarity_));
    if (mask_changed_) step(c_.card.mask_set(kIrqDio, saved_mask_));
    return first;
  }

  Context& c_;
  const WatchRequest& request_;
  std::array<std::uint8_t, kPortCount> bits_{};
  std::array<std::uint8_t, kPortCount> last_{};
  std::uint8_t irq_bits_ = 0;
  Micros start_{0};
  int changes_ = 0;
  int saved_mask_ = 0;
  int saved_polarity_ = 0;
  int polarity_ = 0;
  bool mask_changed_ = false;
  bool polarity_changed_ = false;
  bool enabled_ = false;
};

}  // namespace

CommandResult run_watch(Context& c, const WatchRequest& request) {
  return Watch(c, request).run();
}

}  // namespace ql::io

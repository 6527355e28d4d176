/*
 * Simulates one card as registers that move forward only when a call names a later time. Each
 * operation first calls advance_to. That settles the debounce filters, counts DIO edges on port 0
 * as they pass, and runs the timer, raising the TC status bit on a terminal count. Only then is
 * the change applied. Where a change can alter what a port's pins see, relink_lines feeds every
 * port's line back into its filter at the present time. A status bit set by an edge or terminal
 * count also sets interrupt_event_, which take_interrupt_event hands out once. registers() and
 * restore() copy the held state out and put it back.
 */
#include "simulator/card_hardware.h"

#include <algorithm>
#include <utility>

namespace ql::sim {

namespace {
constexpr int partner(int port) {
  // Pairs each port with the one half the ports away: with six ports 0 and 3 pair, and 4 maps to
  // (4+3)%6 = 1.
  return (port + kPortCount / 2) % kPortCount;
}
}  // namespace

void CardHardware::advance_to(Time now) {
  // Every change settles the card at the time it is made, so a card already at `now` has nothing
  // left to bring up to date (a driver call looks several times at one time).
  if (now <= now_) return;
  settle_ports(now);
  const std::uint64_t terminal_counts = timer_.advance_to(now);
  // Several terminal counts within one step still set the status word only to 1, and nothing is
  // set while the TC mask is off or the card has a dead TC interrupt.
  if (terminal_counts > 0 && tc_mask_ && !defects_.tc_interrupt_dead()) {
    tc_status_ = 1;
    interrupt_event_ = true;
  }
  now_ = now;
}

void CardHardware::settle_ports(Time now) {
  for (int port = 0; port < kPortCount; ++port) {
    // A steady port changes nothing (and counts no edge): every driver call passes here.
    if (!ports_[port].filter.waiting()) continue;
    const std::uint8_t changed = ports_[port].filter.settle(now, hold(port));
    // Only port 0 in input mode feeds the DIO logic; `changed` holds the bits whose debounced
    // value flipped at this settle.
    if (port == 0 && !output_mode(0)) count_dio_edges(changed);
  }
}

void CardHardware::count_dio_edges(std::uint8_t changed) {
  const std::uint8_t value = ports_[0].filter.output();
  const std::uint8_t rising = changed & value;
  const std::uint8_t falling = changed & static_cast<std::uint8_t>(~value);
  // Example: output 0x03 after the change, changed 0x06 gives rising 0x02 and falling 0x04; with
  // polarity 0x04 both edges count (0x06), then bits with a 0 mask or a dead DIO input are
  // dropped.
  const std::uint8_t counted =
      dio_mask_ & ~defects_.dead_dio_inputs() &
      ((rising & static_cast<std::uint8_t>(~polarity_)) | (falling & polarity_));
  if (counted != 0) {
    dio_status_ |= counted;
    interrupt_event_ = true;
  }
}

std::uint8_t CardHardware::pin_levels(int port) const {
  if (output_mode(port)) return defects_.driven(port, ports_[port].latch);
  const int other = partner(port);
  // The partner drives this port's line through the plug; bits the defects mark open on this port
  // read 0.
  if (output_mode(other)) {
    return defects_.driven(other, ports_[other].latch) &
           static_cast<std::uint8_t>(~defects_.open_bits(port));
  }
  return ports_[port].field;
}

std::uint8_t CardHardware::line(int port) const {
  return defects_.sensed(port, pin_levels(port));
}

CardHardware::Time CardHardware::hold(int port) const {
  // An unknown code holds for 0 µs, so the filter passes changes at once.
  return debounce_hold_time(ports_[port].debounce_code).value_or(Time{0});
}

void CardHardware::relink_lines() {
  // feed stamps each bit whose line changed with now_; the settle that follows lets zero-hold bits
  // through immediately.
  for (int port = 0; port < kPortCount; ++port) ports_[port].filter.feed(line(port), now_);
  settle_ports(now_);
}

void CardHardware::set_config(std::uint8_t word, Time now) {
  // Settles with the old configuration first, so time already passed is judged by the lines as
  // they were then.
  advance_to(now);
  config_ = word;
  relink_lines();
}

void CardHardware::set_latch(int port, std::uint8_t value, Time now) {
  advance_to(now);
  ports_[port].latch = value;
  relink_lines();
}

void CardHardware::set_field(int port, std::uint8_t value, Time now) {
  advance_to(now);
  ports_[port].field = value;
  relink_lines();
}

std::uint8_t CardHardware::pins(int port, Time now) {
  advance_to(now);
  // A port in output mode reads its sensed pins directly, without debounce; an input port reads
  // what its filter passes on.
  return output_mode(port) ? line(port) : ports_[port].filter.output();
}

void CardHardware::set_debounce_code(int port, int code, Time now) {
  advance_to(now);
  ports_[port].debounce_code = code;
  // A shorter hold may let waiting bits through at once.
  settle_ports(now_);
}

void CardHardware::set_dio_mask(std::uint8_t mask, Time now) {
  advance_to(now);
  // No relink: the mask affects only edges counted from now on, and bits already in the status
  // word stay.
  dio_mask_ = mask;
}

void CardHardware::set_tc_mask(bool mask, Time now) {
  advance_to(now);
  tc_mask_ = mask;
}

void CardHardware::set_polarity(std::uint8_t polarity, Time now) {
  advance_to(now);
  polarity_ = polarity;
}

std::uint16_t CardHardware::take_dio_status(Time now) {
  advance_to(now);
  // Returns the word and leaves it 0 in one step.
  return std::exchange(dio_status_, 0);
}

std::uint16_t CardHardware::take_tc_status(Time now) {
  advance_to(now);
  return std::exchange(tc_status_, 0);
}

std::uint32_t CardHardware::timer_count(Time now) {
  advance_to(now);
  return timer_.count();
}

void CardHardware::start_timer(Time now) {
  advance_to(now);
  timer_.start();
}

void CardHardware::stop_timer(Time now) {
  advance_to(now);
  timer_.stop();
}

void CardHardware::set_preload(std::uint32_t value, Time now) {
  advance_to(now);
  timer_.set_preload(value);
}

void CardHardware::set_timer_count(std::uint32_t value, Time now) {
  advance_to(now);
  timer_.set_count(value);
}

bool CardHardware::add_defect(const Defect& defect, Time now) {
  advance_to(now);
  if (!defects_.add(defect)) return false;
  // Set after advance_to, so time up to now counts at the old rate and only later time at the new
  // one.
  timer_.set_rate_percent(defects_.counter_rate_percent());
  relink_lines();
  return true;
}

void CardHardware::clear_defects(Time now) {
  advance_to(now);
  defects_.clear();
  timer_.set_rate_percent(defects_.counter_rate_percent());
  relink_lines();
}

CardRegisters CardHardware::registers(Time now) {
  advance_to(now);
  CardRegisters registers;
  registers.config = config_;
  for (int port = 0; port < kPortCount; ++port) {
    const Port& held = ports_[port];
    registers.latches[port] = held.latch;
    registers.debounce_codes[port] = held.debounce_code;
    registers.filtered[port] = held.filter.output();
    // A bit is waiting when the filter's input differs from what it passes on; its held time is
    // measured from when that input level began.
    const std::uint8_t waiting = held.filter.input() ^ held.filter.output();
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      if ((waiting >> bit & 1u) == 0) continue;
      registers.waiting.push_back({port, bit, now_ - held.filter.held_since(bit)});
    }
  }
  registers.dio_mask = dio_mask_;
  registers.tc_mask = tc_mask_;
  registers.polarity = polarity_;
  // Only the low eight bits are kept, one per port-0 input.
  registers.dio_status = static_cast<std::uint8_t>(dio_status_);
  registers.tc_status = tc_status_ != 0;
  registers.timer_running = timer_.running();
  registers.preload = timer_.preload();
  registers.count = timer_.count();
  return registers;
}

void CardHardware::restore(const CardRegisters& registers, Time then) {
  // Defects and field inputs survive the reset to power-up that follows; everything else comes
  // from `registers`.
  const CardDefects defects = defects_;
  std::array<std::uint8_t, kPortCount> fields{};
  for (int port = 0; port < kPortCount; ++port) fields[port] = ports_[port].field;
  *this = CardHardware{};
  defects_ = defects;
  for (int port = 0; port < kPortCount; ++port) ports_[port].field = fields[port];
  timer_.set_rate_percent(defects_.counter_rate_percent());
  // The card now stands at `then`; the next call with a later time settles and counts through the
  // gap.
  timer_.advance_to(then);  // a stopped counter: only notes where counting starts
  now_ = then;

  // Keeps one bit per port: with six ports the mask is 0x3F, so a stored 0xFF becomes 0x3F.
  config_ = registers.config & ((1u << kPortCount) - 1);
  for (int port = 0; port < kPortCount; ++port) {
    ports_[port].latch = registers.latches[port];
    const int code = registers.debounce_codes[port];
    ports_[port].debounce_code = debounce_hold_time(code) ? code : 0;
  }
  dio_mask_ = registers.dio_mask;
  tc_mask_ = registers.tc_mask;
  polarity_ = registers.polarity;
  dio_status_ = registers.dio_status;
  tc_status_ = registers.tc_status ? 1 : 0;
  timer_.set_preload(registers.preload);
  timer_.set_count(registers.count);
  // Started only after preload and count are in place, so counting begins from the restored count.
  if (registers.timer_running) timer_.start();

  // Each filter sees its line as the registers make it; a bit that differs from what the filter
  // passes on has held its level for the time kept with it, or changes now (a defect that the
  // card did not have before).
  for (int port = 0; port < kPortCount; ++port) {
    std::array<Time, 8> since;
    since.fill(then);
    for (const WaitingChange& change : registers.waiting) {
      if (change.port != port || change.bit < 0 || change.bit >= kBitsPerPort) continue;
      // A negative held time counts as 0. Example: then 10,000 µs with held 3,000 gives since
      // 7,000, so under a 5,000 µs hold the bit settles at 12,000.
      since[change.bit] = then - std::max(change.held, Time{0});
    }
    // The line is computed from the restored configuration, latches, kept fields and defects. A
    // bit that differs from `filtered` without a waiting entry has since = then and settles from
    // `then`.
    ports_[port].filter.restore(line(port), registers.filtered[port], since);
  }
}

bool CardHardware::take_interrupt_event() {
  return std::exchange(interrupt_event_, false);
}

std::optional<CardHardware::Time> CardHardware::next_event_time() const {
  std::optional<Time> earliest;
  const auto consider = [&earliest](std::optional<Time> due) {
    if (due) earliest = earliest ? std::min(*earliest, *due) : *due;
  };
  if (tc_mask_ && !defects_.tc_interrupt_dead()) consider(timer_.next_terminal_count());
  // The DIO logic can fire only while port 0 is in input mode with some mask bit set.
  if (!output_mode(0) && dio_mask_ != 0) consider(ports_[0].filter.next_settle(hold(0)));
  return earliest;
}

}  // namespace ql::sim

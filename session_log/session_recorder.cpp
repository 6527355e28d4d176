/*
 * Turns each driver call the panel made into log rows, using what it remembers of each card to
 * give an old value beside the new. The per-call methods update the card's remembered registers,
 * inputs and port modes, and add rows through add_row. finished() follows every call: it reports a
 * nonzero status, watches card_no and runs the once-a-second summary. The summary adds rows for
 * moved interrupt counters, the failures counted from the interrupt thread and the repeated
 * failures held back since their last row. After the writer fails, check_writer() tells it once
 * and every later row is dropped.
 */
#include "session_log/session_recorder.h"

#include <cstdio>
#include <utility>

#include "core/conversions.h"
#include "core/status.h"
#include "driver/routine_index.h"

namespace ql::session_log {

namespace {

using std::chrono::milliseconds;

// Fixed at compile time; finished() compares against these to tell the start-up probe's calls from
// all others.
constexpr std::size_t kInitial = routine_index("QL60258_initial");
constexpr std::size_t kInfo = routine_index("QL60258_info");

// Indexed by the debounce code; a code outside 0 to 3 prints as "code N".
constexpr std::string_view kDebounceNames[] = {"No Debounce", "100 Hz", "200 Hz", "1 KHz"};

// An index past the name table prints as "?", never reads outside it.
std::string_view routine_name(std::size_t routine) {
  return routine < kRoutineNames.size() ? kRoutineNames[routine] : std::string_view("?");
}

// "QL60258_point_set = 0"
std::string call_text(std::size_t routine, Status32 status) {
  return std::string(routine_name(routine)) + " = " + std::to_string(status);
}

// A bit word as "0x3F" (at least two digits): a spreadsheet keeps it as text, never as a number.
std::string word_text(std::int16_t word) {
  // Room for "0x", four hex digits and the terminator. The cast through uint16_t keeps a negative
  // word to four digits: -1 prints as 0xFFFF, not sign-extended.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X",
                static_cast<unsigned>(static_cast<std::uint16_t>(word)));
  return text;
}

// A 32-bit register or time constant as the unsigned count the card holds.
std::string count_text(std::int32_t value) {
  return plain_dec_text(to_unsigned32(value));
}

// Empty for any port or bit out of range, which callers use to check a port before indexing inputs
// or building per-bit names.
std::optional<std::size_t> point_index(std::int16_t port, std::int16_t bit) {
  if (port < 0 || port >= kPortCount || bit < 0 || bit >= kBitsPerPort) return std::nullopt;
  return static_cast<std::size_t>(port * kBitsPerPort + bit);
}

// "IN 23", "OUT 05": the captions of the panel's boxes.
std::string point_name(std::string_view kind, std::int16_t port, std::int16_t bit) {
  std::string name(kind);
  name += ' ';
  // An in-range point is its port and bit run together (port 2, bit 3 gives "IN 23"); anything
  // else is spelled out so it cannot pass for a real caption.
  if (point_index(port, bit)) {
    name += std::to_string(port);
    name += std::to_string(bit);
  } else {
    name += "port " + std::to_string(port) + " bit " + std::to_string(bit);
  }
  return name;
}

std::string port_name(std::int16_t port) {
  return "Port" + std::to_string(port);
}

std::string mask_name(std::int16_t source) {
  if (source == kIrqDio) return "DIO mask";
  if (source == kIrqTc) return "TC mask";
  return "mask " + std::to_string(source);
}

std::string register_name(std::int16_t reg) {
  switch (reg) {
    case kTcControl:
      return "TC_CONTROL";
    case kTcPreload:
      return "PRELOAD";
    case kTcTimer:
      return "TIMER";
    default:
      return "register " + std::to_string(reg);
  }
}

std::string debounce_name(std::int16_t code) {
  if (code >= 0 && code < static_cast<int>(std::size(kDebounceNames))) {
    return std::string(kDebounceNames[code]);
  }
  return "code " + std::to_string(code);
}

// "output: ports 3, 4, 5" for the ports whose bit is set in a configuration word.
std::string output_ports(std::int16_t word) {
  std::string ports;
  // Bit p of the word stands for port p: word 0x38 sets bits 3, 4 and 5, giving "output: ports 3,
  // 4, 5".
  for (int p = 0; p < kPortCount; ++p) {
    if ((static_cast<unsigned>(word) >> p & 1U) == 0) continue;
    ports += ports.empty() ? "" : ", ";
    ports += std::to_string(p);
  }
  return ports.empty() ? "output: none" : "output: ports " + ports;
}

std::string seconds_text(milliseconds span) {
  char text[32];
  // One decimal: a span of 1234 ms prints as "1.2 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(span.count()) / 1000.0);
  return text;
}

}  // namespace

// The first summary's span counts from construction.
SessionRecorder::SessionRecorder(LogClock& clock, const Global& shared, LogWriter& writer)
    : clock_(clock), shared_(shared), writer_(writer), last_summary_(clock.steady()) {}

// ---- Rows

SessionRecorder::CardState& SessionRecorder::card_state(CardNo card) {
  // An unseen card gets a new entry with every input and output at -1. Map nodes never move, so
  // the pointer kept in monitor_state_ stays valid.
  return cards_[card];
}

void SessionRecorder::add_row(std::optional<CardNo> card, std::string_view event, std::string item,
                              std::string old_value, std::string new_value, std::string detail) {
  // Every row passes here; once the writer's failure is told, rows are dropped.
  if (!writing()) return;
  // A row with no card leaves the card column empty.
  writer_.push({.time = clock_.wall(),
                .card = card ? std::to_string(*card) : std::string(),
                .event = std::string(event),
                .item = std::move(item),
                .old_value = std::move(old_value),
                .new_value = std::move(new_value),
                .detail = std::move(detail)});
}

void SessionRecorder::write_row(CardNo card, std::string_view event, const std::string& item,
                                std::string new_value, std::size_t routine, Status32 status,
                                std::string_view note) {
  // The old value is looked up before remember() replaces it.
  const auto& registers = card_state(card).registers;
  const auto known = registers.find(item);
  std::string old_value = known == registers.end() ? std::string() : known->second;
  std::string detail = call_text(routine, status);
  if (!note.empty()) {
    detail += "; ";
    detail += note;
  }
  // Only a call that succeeded changes what is known. A failed write still gets its row, old value
  // against the value tried.
  if (status == 0) remember(card, item, new_value);
  add_row(card, event, item, std::move(old_value), std::move(new_value), std::move(detail));
}

void SessionRecorder::remember(CardNo card, const std::string& item, std::string value) {
  card_state(card).registers[item] = std::move(value);
}

// ---- Calls

void SessionRecorder::initial() {
  // The probe of every card number follows: its "no card here" answers are no errors.
  probing_ = true;
}

void SessionRecorder::info(CardNo card, std::int32_t first, std::int32_t second, Status32 status) {
  // Only the first successful answer per card makes a card_found row; later answers and failures
  // add nothing.
  if (status != 0) return;
  CardState& state = card_state(card);
  if (state.found) return;
  state.found = true;
  add_row(card, "card_found", "address", "", hex_text(first) + "-" + hex_text(second),
          call_text(kInfo, status));
}

void SessionRecorder::config_read(CardNo card, std::int16_t word, Status32 status) {
  // Reads only update what is known; they write no row.
  if (status != 0) return;
  remember(card, "port modes", word_text(word));
  card_state(card).port_modes = static_cast<std::uint16_t>(word);
}

void SessionRecorder::config_set(CardNo card, std::int16_t word, Status32 status) {
  write_row(card, "port_mode", "port modes", word_text(word), routine_index("QL60258_config_set"),
            status, output_ports(word));
  if (status == 0) card_state(card).port_modes = static_cast<std::uint16_t>(word);
}

void SessionRecorder::port_set(CardNo card, std::int16_t port, std::int16_t value,
                               Status32 status) {
  // The port's old value is known when all eight of its outputs are.
  std::string old_value;
  // Point index 0 checks the port number alone; an invalid port leaves the old value empty.
  if (point_index(port, 0)) {
    const auto& registers = card_state(card).registers;
    unsigned word = 0;
    bool known = true;
    // Walks from the top bit down so bit 0 lands lowest. Eight outputs known as 0,0,0,0,0,1,0,1
    // (bit 7 first) give 0x05; one unknown bit leaves the old value empty. A point stored as
    // anything but "1" counts as clear.
    for (std::int16_t bit = kBitsPerPort - 1; bit >= 0 && known; --bit) {
      const auto found = registers.find(point_name("OUT", port, bit));
      known = found != registers.end();
      if (known) word = word << 1U | (found->second == "1" ? 1U : 0U);
    }
    if (known) old_value = word_text(static_cast<std::int16_t>(word));
  }
  // Stores each bit under the same "OUT pb" key point_set uses, so a later point write has its old
  // value.
  if (status == 0 && point_index(port, 0)) {
    for (std::int16_t bit = 0; bit < kBitsPerPort; ++bit) {
      remember(card, point_name("OUT", port, bit),
               (static_cast<unsigned>(value) >> bit & 1U) != 0 ? "1" : "0");
    }
  }
  add_row(card, "output", port_name(port), std::move(old_value), word_text(value),
          call_text(routine_index("QL60258_port_set"), status));
}

void SessionRecorder::point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                 std::int16_t state, Status32 status) {
  if (!writing()) return;
  // The first read of any card makes a card_change row with an empty old value.
  if (monitor_card_ != card) {
    add_row(card, "card_change", "selector", monitor_card_ ? std::to_string(*monitor_card_) : "",
            std::to_string(card), "the card the main and Interrupt windows address");
    monitor_card_ = card;
    monitor_state_ = &card_state(card);  // map nodes stay where they are
  }
  // From here on finished() also watches card_no, which start-up has set by the first scan.
  monitoring_ = true;
  const std::optional<std::size_t> index = point_index(port, bit);
  // The card change is recorded even when this read failed or named a point out of range.
  if (status != 0 || !index) return;
  CardState& card_seen = *monitor_state_;
  // The monitor shows any nonzero state as set.
  const std::int8_t value = state != 0 ? 1 : 0;
  std::int8_t& known = card_seen.inputs[*index];
  // A point still at -1 only gets its first value. Known 0 and a read of 5 make value 1 and a row
  // from "0" to "1".
  if (known >= 0 && known != value) {
    // Bit `port` of the configuration word marks the port as output, which the detail notes.
    const bool output_mode =
        card_seen.port_modes && (*card_seen.port_modes >> static_cast<unsigned>(port) & 1U) != 0;
    add_row(card, "input", point_name("IN", port, bit), std::to_string(known),
            std::to_string(value), output_mode ? "port in output mode" : "");
  }
  known = value;
}

void SessionRecorder::point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                std::int16_t state, Status32 status) {
  write_row(card, "output", point_name("OUT", port, bit), std::to_string(state),
            routine_index("QL60258_point_set"), status);
}

void SessionRecorder::debounce_set(CardNo card, std::int16_t port, std::int16_t code,
                                   Status32 status) {
  write_row(card, "debounce", port_name(port) + " debounce", std::to_string(code),
            routine_index("QL60258_debounce_time_set"), status, debounce_name(code));
}

void SessionRecorder::irq_mask_read(CardNo card, std::int16_t source, std::int16_t mask,
                                    Status32 status) {
  if (status == 0) remember(card, mask_name(source), word_text(mask));
}

void SessionRecorder::irq_mask_set(CardNo card, std::int16_t source, std::int16_t mask,
                                   Status32 status) {
  write_row(card, "irq_mask", mask_name(source), word_text(mask),
            routine_index("QL60258_IRQ_mask_set"), status);
}

void SessionRecorder::irq_status_read(CardNo card, std::int16_t item, std::int16_t value,
                                      Status32 status) {
  if (status == 0 && item == kStatusEnable) remember(card, "IRQ enable", std::to_string(value));
}

void SessionRecorder::irq_polarity_read(CardNo card, std::int16_t polarity, Status32 status) {
  if (status == 0) remember(card, "DIO polarity", word_text(polarity));
}

void SessionRecorder::irq_polarity_set(CardNo card, std::int16_t polarity, Status32 status) {
  write_row(card, "irq_polarity", "DIO polarity", word_text(polarity),
            routine_index("QL60258_IRQ_polarity_set"), status);
}

void SessionRecorder::irq_link(CardNo card, bool routine_given, Status32 status) {
  add_row(card, "irq_link", "IRQ", "", routine_given ? "irq_service" : "none",
          call_text(routine_index("QL60258_IRQ_process_link"), status));
}

void SessionRecorder::irq_enable(CardNo card, bool enable, Status32 status) {
  write_row(card, "irq_enable", "IRQ enable", enable ? "1" : "0",
            enable ? routine_index("QL60258_IRQ_enable") : routine_index("QL60258_IRQ_disable"),
            status);
}

void SessionRecorder::tc_read(CardNo card, std::int16_t reg, std::int32_t value, Status32 status) {
  // The running count changes by itself: the last one read says nothing about the next write.
  if (status == 0 && reg != kTcTimer) remember(card, register_name(reg), count_text(value));
}

void SessionRecorder::tc_set(CardNo card, std::int16_t reg, std::int32_t value, Status32 status) {
  const std::size_t routine = routine_index("QL60258_TC_set");
  // A TIMER write gets no old value and is not remembered, matching tc_read, which never stores
  // the running count.
  if (reg == kTcTimer) {
    add_row(card, "tc_set", register_name(reg), "", count_text(value), call_text(routine, status));
    return;
  }
  write_row(card, "tc_set", register_name(reg), count_text(value), routine, status);
}

void SessionRecorder::timer_set(CardNo card, std::int32_t time_constant, Status32 status) {
  // Logged under the PRELOAD name, so it shares a known old value with tc_set and tc_read of that
  // register.
  write_row(card, "timer_set", register_name(kTcPreload), count_text(time_constant),
            routine_index("QL60258_timer_set"), status);
}

void SessionRecorder::timer_run(CardNo card, bool start, Status32 status) {
  add_row(
      card, start ? "timer_start" : "timer_stop", "timer", "", start ? "running" : "stopped",
      call_text(start ? routine_index("QL60258_timer_start") : routine_index("QL60258_timer_stop"),
                status));
}

// ---- After every call

void SessionRecorder::finished(std::size_t routine, std::optional<CardNo> card, Status32 status) {
  // Runs before the writing() check, since this is where a failed writer is first noticed and
  // writing stops.
  check_writer();
  if (!writing()) return;
  // Any call but the probe's own ends probing, so failed info calls are excused only during the
  // start-up probe.
  if (routine != kInitial && routine != kInfo) probing_ = false;
  const milliseconds now = clock_.steady();
  if (status != 0 && !(probing_ && routine == kInfo)) failure_row(card, routine, status, now);
  if (monitoring_) watch_card_no();
  // The summary is driven by these calls, with no timer of its own.
  if (now - last_summary_ >= kSummaryPeriod) summarise(now);
}

void SessionRecorder::failed_elsewhere(std::size_t routine, CardNo card, Status32 status) {
  // Only the latest failure's status, card and routine are kept; the count covers them all.
  elsewhere_status_.store(status);
  elsewhere_card_.store(card);
  elsewhere_routine_.store(routine);
  elsewhere_count_.fetch_add(1);
}

void SessionRecorder::failure_row(std::optional<CardNo> card, std::size_t routine, Status32 status,
                                  milliseconds now) {
  // A new key gets Repeats with more at 0; `first` tells whether it was just inserted.
  const auto [repeats, first] = failures_.try_emplace(FailureKey{card, routine, status});
  // A failure that repeats waits for the summary, which sums up the repeats since its last row.
  if (!first && (repeats->second.more > 0 || now - repeats->second.last_row < kSummaryPeriod)) {
    ++repeats->second.more;
    return;
  }
  repeats->second.last_row = now;
  std::string detail = error_text(to_status(status));
  add_row(card, "error", std::string(routine_name(routine)), "", std::to_string(status),
          std::move(detail));
}

void SessionRecorder::watch_card_no() {
  const CardNo card = shared_.card_no.load();
  // The old value is empty the first time it is seen.
  if (card_no_ == card) return;
  add_row(card, "card_change", "card_no", card_no_ ? std::to_string(*card_no_) : "",
          std::to_string(card), "the card the Timer window addresses");
  card_no_ = card;
}

void SessionRecorder::summarise_now() {
  summarise(clock_.steady());
}

void SessionRecorder::summarise(milliseconds now) {
  // The span is what the interrupt rates and the interrupt-thread count cover.
  const milliseconds span = now - last_summary_;
  last_summary_ = now;
  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    summarise_counter(slot, "dio_irq", "dio_irq_count", shared_.dio_irq_count[slot].load(),
                      dio_counts_[slot], span);
    summarise_counter(slot, "tc_irq", "tc_irq_count", shared_.tc_irq_count[slot].load(),
                      tc_counts_[slot], span);
  }

  // exchange reads and clears in one step, so a failure counted just after waits for the next
  // summary and is not lost.
  if (const std::uint32_t failed = elsewhere_count_.exchange(0); failed > 0) {
    const Status32 status = elsewhere_status_.load();
    add_row(elsewhere_card_.load(), "error", std::string(routine_name(elsewhere_routine_.load())),
            "", std::to_string(status),
            error_text(to_status(status)) + "; " + std::to_string(failed) +
                " failed calls of the interrupt routine in the last " + seconds_text(span));
  }

  // Entries are never removed; a key with no pending repeats writes nothing.
  for (auto& [key, repeats] : failures_) {
    if (repeats.more == 0) continue;
    const auto& [card, routine, status] = key;
    std::string detail = error_text(to_status(status)) + "; " + std::to_string(repeats.more) +
                         " more times in the last " + seconds_text(now - repeats.last_row);
    add_row(card, "error", std::string(routine_name(routine)), "", std::to_string(status),
            std::move(detail));
    repeats.more = 0;
    // Restarting from now makes the next repeat within a period wait for a summary again.
    repeats.last_row = now;
  }
}

void SessionRecorder::summarise_counter(std::size_t slot, std::string_view event,
                                        std::string_view item, std::int32_t count,
                                        std::int32_t& last, milliseconds span) {
  // An unchanged counter writes no row; counts start at 0, so the first nonzero count gives one.
  if (count == last) return;
  // Widened so the difference of two int32 values cannot overflow. Last 100, count 350 over 1000
  // ms gives "+250 in 1.0 s (250.0/s)".
  const std::int64_t change = std::int64_t{count} - last;
  const double seconds = static_cast<double>(span.count()) / 1000.0;
  char detail[96];
  std::snprintf(detail, sizeof detail, "%+lld in %s (%.1f/s)", static_cast<long long>(change),
                seconds_text(span).c_str(),
                seconds > 0 ? static_cast<double>(change) / seconds : 0.0);
  add_row(static_cast<CardNo>(slot), event, std::string(item), std::to_string(last),
          std::to_string(count), detail);
  last = count;
}

void SessionRecorder::check_writer() {
  // Marks the failure told even with no handler, so writing stops either way; the reason is told
  // at most once.
  if (failure_told_ || !writer_.failed()) return;
  failure_told_ = true;
  if (failure_handler_) {
    if (const std::optional<WriteFailure> why = writer_.failure()) failure_handler_(*why);
  }
}

}  // namespace ql::session_log

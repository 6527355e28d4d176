// What the panel does to its cards, turned into rows of the session log.
//
// The recorder watches the driver calls the panel makes (logging_driver.h hands each one over
// after it returns) and the shared interrupt counters, and keeps what it has seen of each card,
// so that a row can say what a value was before and what it became:
//
// - input: a point the input monitor reads differs from what it read there last (the first read
//   of each point only sets what is known);
// - output, port_mode, debounce, irq_mask, irq_polarity, irq_link, irq_enable, timer_set, tc_set,
//   timer_start, timer_stop: every write to a card, with the routine and its status in the
//   detail; the old value is the last one written to or read from that register of that card,
//   empty when none is known (and always for the running TIMER count);
// - error: a call that returned a nonzero status. The probe's "no card at this number" answers
//   are no errors. A failure (card, routine, status) makes a row at once; while it repeats, its
//   repeats are counted and each once-a-second summary sums them up in one row;
// - card_found: a card answers QL60258_info for the first time, with its addresses;
// - card_change: the card the input monitor reads (the main window's card selector) or the
//   shared card_no (the Timer window's card) differs from before; both are watched from the
//   monitor's first scan on, by which start-up has set them;
// - dio_irq, tc_irq: once a second at most and once more at the end (summarise_now), each card's
//   DIO or TC interrupt counter that moved, with how much and at what rate; failed calls of the
//   interrupt routine, which runs on the driver's thread, are summed up there too.
//
// Everything but failed_elsewhere() runs on the user-interface thread. The once-a-second work
// rides on the calls: the monitor calls the driver every 200 ms, so the summary is never late
// by more than that while the panel runs (an open message box holds every timer, and with them
// the summary, until it is closed; the summary then covers the whole time).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/global_state.h"
#include "driver/card_driver.h"
#include "session_log/log_clock.h"
#include "session_log/log_writer.h"
#include "session_log/row_sink.h"

namespace ql::session_log {

// The longest a summary waits, and the shortest time between two rows of one repeating failure.
inline constexpr std::chrono::milliseconds kSummaryPeriod{1000};

class SessionRecorder {
 public:
  // Rows go to `writer`; `clock` and `shared` must outlive the recorder.
  SessionRecorder(LogClock& clock, const Global& shared, LogWriter& writer);

  // Told once, on the user-interface thread, when the writer has failed.
  void on_failure(std::function<void(const WriteFailure&)> handler) {
    failure_handler_ = std::move(handler);
  }
  // Whether the failure has been told (or the writer failed before anyone asked).
  bool failure_told() const { return failure_told_; }

  // ---- The panel's calls on the user-interface thread, after they returned, each before
  // finished().
  void initial();
  void info(CardNo card, std::int32_t first, std::int32_t second, Status32 status);
  void config_read(CardNo card, std::int16_t word, Status32 status);
  void config_set(CardNo card, std::int16_t word, Status32 status);
  void port_set(CardNo card, std::int16_t port, std::int16_t value, Status32 status);
  void point_read(CardNo card, std::int16_t port, std::int16_t bit, std::int16_t state,
                  Status32 status);
  void point_set(CardNo card, std::int16_t port, std::int16_t bit, std::int16_t state,
                 Status32 status);
  void debounce_set(CardNo card, std::int16_t port, std::int16_t code, Status32 status);
  void irq_mask_read(CardNo card, std::int16_t source, std::int16_t mask, Status32 status);
  void irq_mask_set(CardNo card, std::int16_t source, std::int16_t mask, Status32 status);
  void irq_status_read(CardNo card, std::int16_t item, std::int16_t value, Status32 status);
  void irq_polarity_read(CardNo card, std::int16_t polarity, Status32 status);
  void irq_polarity_set(CardNo card, std::int16_t polarity, Status32 status);
  void irq_link(CardNo card, bool routine_given, Status32 status);
  void irq_enable(CardNo card, bool enable, Status32 status);
  void tc_read(CardNo card, std::int16_t reg, std::int32_t value, Status32 status);
  void tc_set(CardNo card, std::int16_t reg, std::int32_t value, Status32 status);
  void timer_set(CardNo card, std::int32_t time_constant, Status32 status);
  void timer_run(CardNo card, bool start, Status32 status);

  // After every call on the user-interface thread: its status, the card numbers, the summary
  // when one is due, and the writer's health. `card` is empty for the routines without one.
  void finished(std::size_t routine, std::optional<CardNo> card, Status32 status);

  // The summary of whatever moved since the last one, made at once: at the end of a session, so
  // that the interrupts of its last second and the last repeats of a failure reach the log too.
  void summarise_now();

  // A call on another thread that returned a nonzero status. Takes no lock; the next summary
  // writes the row.
  void failed_elsewhere(std::size_t routine, CardNo card, Status32 status);

 private:
  struct CardState {
    // 0, 1, or -1 while unknown.
    std::array<std::int8_t, kPointCount> inputs;
    std::array<std::int8_t, kPointCount> outputs;
    // The last value written to or read from each register, as the log writes it.
    std::map<std::string, std::string, std::less<>> registers;
    std::optional<std::uint16_t> port_modes;  // the configuration word, once known
    bool found = false;
    CardState() {
      inputs.fill(-1);
      outputs.fill(-1);
    }
  };
  struct Repeats {
    std::chrono::milliseconds last_row{0};
    std::uint32_t more = 0;
  };
  using FailureKey =
      std::tuple<std::optional<CardNo>, std::size_t, Status32>;  // card, routine, status

  bool writing() const { return !failure_told_; }
  CardState& card_state(CardNo card);
  // A row about `card`, or about the program when there is none.
  void add_row(std::optional<CardNo> card, std::string_view event, std::string item,
               std::string old_value, std::string new_value, std::string detail);
  // A write row: the register's old value as known, the new one, the routine and status.
  void write_row(CardNo card, std::string_view event, const std::string& item,
                 std::string new_value, std::size_t routine, Status32 status,
                 std::string_view note = {});
  void remember(CardNo card, const std::string& item, std::string value);

  void failure_row(std::optional<CardNo> card, std::size_t routine, Status32 status,
                   std::chrono::milliseconds now);
  void watch_card_no();
  void summarise(std::chrono::milliseconds now);
  void summarise_counter(std::size_t slot, std::string_view event, std::string_view item,
                         std::int32_t count, std::int32_t& last, std::chrono::milliseconds span);
  void check_writer();

  LogClock& clock_;
  const Global& shared_;
  LogWriter& writer_;
  std::function<void(const WriteFailure&)> failure_handler_;
  bool failure_told_ = false;

  std::map<CardNo, CardState> cards_;
  bool probing_ = false;
  std::optional<CardNo> monitor_card_;
  CardState* monitor_state_ = nullptr;  // cards_[*monitor_card_], found once per card change
  std::optional<CardNo> card_no_;
  bool monitoring_ = false;

  std::map<FailureKey, Repeats> failures_;
  std::chrono::milliseconds last_summary_;
  std::array<std::int32_t, kCardSlots> dio_counts_{};
  std::array<std::int32_t, kCardSlots> tc_counts_{};

  // Failures on the interrupt thread, summed up by the next summary.
  std::atomic<std::uint32_t> elsewhere_count_{0};
  std::atomic<Status32> elsewhere_status_{0};
  std::atomic<CardNo> elsewhere_card_{0};
  std::atomic<std::size_t> elsewhere_routine_{0};
};

}  // namespace ql::session_log

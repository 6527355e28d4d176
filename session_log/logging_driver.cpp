/*
 * Wraps each CardDriver routine. The call goes to the inner driver first, then its status, card
 * and arguments go to observe(), which chooses how to report it by the calling thread. On the
 * thread that built the LoggingDriver, a per-routine lambda hands arguments and out-cell values to
 * the matching recorder method, and then finished() gets the routine index. On any other thread
 * only a nonzero status reaches failed_elsewhere(). The inner driver's status is returned
 * unchanged, so callers see the same results as without the wrapper.
 */
#include "session_log/logging_driver.h"

#include "driver/routine_index.h"

namespace ql::session_log {

namespace {

// The value an out-cell holds after the call; a null cell holds nothing to tell.
template <typename Cell>
std::optional<Cell> held(const Cell* cell) {
  // The value is copied out, so a missing cell can be told apart from one that held 0.
  return cell != nullptr ? std::optional<Cell>(*cell) : std::nullopt;
}

// The record step for routines whose results get no detail row; their calls still reach
// finished().
constexpr auto kNothing = [](Status32) {};

// The card column of a failure on another thread of a routine that takes no card.
constexpr CardNo kNoCardNumber = -1;

}  // namespace

// The constructing thread becomes the owner. Only calls made later on that same thread produce
// full rows.
LoggingDriver::LoggingDriver(CardDriver& inner, SessionRecorder& recorder)
    : inner_(inner), recorder_(recorder), owner_thread_(std::this_thread::get_id()) {}

template <std::size_t Routine, typename Record>
Status32 LoggingDriver::observe(Status32 status, std::optional<CardNo> card, Record&& record) {
  // The routine index is a template argument known at compile time; only the reporting path is
  // chosen per call.
  if (std::this_thread::get_id() == owner_thread_) {
    record(status);
    // record(status) runs before finished(), so a call's detail reaches the recorder before the
    // call is marked done.
    recorder_.finished(Routine, card, status);
  } else if (status != 0) {
    // A routine that takes no card, such as QL60258_initial, is reported with -1 in the card
    // column.
    recorder_.failed_elsewhere(Routine, card.value_or(kNoCardNumber), status);
  }
  return status;
}

Status32 LoggingDriver::QL60258_initial() {
  // QL60258_initial and QL60258_close pass std::nullopt because they take no card.
  return observe<routine_index("QL60258_initial")>(inner_.QL60258_initial(), std::nullopt,
                                                   [&](Status32) { recorder_.initial(); });
}

Status32 LoggingDriver::QL60258_close() {
  return observe<routine_index("QL60258_close")>(inner_.QL60258_close(), std::nullopt, kNothing);
}

Status32 LoggingDriver::QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) {
  return observe<routine_index("QL60258_info")>(inner_.QL60258_info(card, a, b), card,
                                                [&](Status32 status) {
                                                  // An info row needs both cells; if either is null
                                                  // the call still reaches finished(), but no info row
                                                  // is made.
                                                  if (a != nullptr && b != nullptr)
                                                    recorder_.info(card, *a, *b, status);
                                                });
}

Status32 LoggingDriver::QL60258_config_read(CardNo card, std::int16_t* word) {
  return observe<routine_index("QL60258_config_read")>(
      inner_.QL60258_config_read(card, word), card, [&](Status32 status) {
        // A null word cell skips the config row, because there is no value to report.
        if (word != nullptr) recorder_.config_read(card, *word, status);
      });
}

Status32 LoggingDriver::QL60258_config_set(CardNo card, std::int16_t word) {
  return observe<routine_index("QL60258_config_set")>(
      inner_.QL60258_config_set(card, word), card,
      [&](Status32 status) { recorder_.config_set(card, word, status); });
}

Status32 LoggingDriver::QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) {
  // Port reads make no detail row; the value cell is never dereferenced here.
  return observe<routine_index("QL60258_port_read")>(inner_.QL60258_port_read(card, port, value),
                                                     card, kNothing);
}

Status32 LoggingDriver::QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) {
  return observe<routine_index("QL60258_port_set")>(
      inner_.QL60258_port_set(card, port, value), card,
      [&](Status32 status) { recorder_.port_set(card, port, value, status); });
}

Status32 LoggingDriver::QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                           std::int16_t* state) {
  return observe<routine_index("QL60258_point_read")>(
      inner_.QL60258_point_read(card, port, bit, state), card, [&](Status32 status) {
        // A call without a cell read nothing: it counts as a failed read.
        const std::optional<std::int16_t> value = held(state);
        // With a null cell the row gets value 0 and status -1; with a cell holding 1 and status 0
        // it gets 1 and 0.
        recorder_.point_read(card, port, bit, value.value_or(0), value ? status : -1);
      });
}

Status32 LoggingDriver::QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                          std::int16_t state) {
  return observe<routine_index("QL60258_point_set")>(
      inner_.QL60258_point_set(card, port, bit, state), card,
      [&](Status32 status) { recorder_.point_set(card, port, bit, state, status); });
}

Status32 LoggingDriver::QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                                  std::int16_t setting) {
  return observe<routine_index("QL60258_debounce_time_set")>(
      inner_.QL60258_debounce_time_set(card, port, setting), card,
      [&](Status32 status) { recorder_.debounce_set(card, port, setting, status); });
}

Status32 LoggingDriver::QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                                   std::int16_t* setting) {
  // Debounce reads, like port reads, reach only finished(); the setting cell is not read.
  return observe<routine_index("QL60258_debounce_time_read")>(
      inner_.QL60258_debounce_time_read(card, port, setting), card, kNothing);
}

Status32 LoggingDriver::QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) {
  return observe<routine_index("QL60258_IRQ_mask_set")>(
      inner_.QL60258_IRQ_mask_set(card, source, mask), card,
      [&](Status32 status) { recorder_.irq_mask_set(card, source, mask, status); });
}

Status32 LoggingDriver::QL60258_IRQ_mask_read(CardNo card, std::int16_t source,
                                              std::int16_t* mask) {
  return observe<routine_index("QL60258_IRQ_mask_read")>(
      inner_.QL60258_IRQ_mask_read(card, source, mask), card, [&](Status32 status) {
        // The mask row is skipped when the cell is null; the status still goes to finished().
        if (mask != nullptr) recorder_.irq_mask_read(card, source, *mask, status);
      });
}

Status32 LoggingDriver::QL60258_IRQ_status_read(CardNo card, std::int16_t item,
                                                std::int16_t* value) {
  return observe<routine_index("QL60258_IRQ_status_read")>(
      inner_.QL60258_IRQ_status_read(card, item, value), card, [&](Status32 status) {
        if (value != nullptr) recorder_.irq_status_read(card, item, *value, status);
      });
}

Status32 LoggingDriver::QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) {
  return observe<routine_index("QL60258_IRQ_polarity_set")>(
      inner_.QL60258_IRQ_polarity_set(card, polarity), card,
      [&](Status32 status) { recorder_.irq_polarity_set(card, polarity, status); });
}

Status32 LoggingDriver::QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) {
  return observe<routine_index("QL60258_IRQ_polarity_read")>(
      inner_.QL60258_IRQ_polarity_read(card, polarity), card, [&](Status32 status) {
        if (polarity != nullptr) recorder_.irq_polarity_read(card, *polarity, status);
      });
}

Status32 LoggingDriver::QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) {
  // Only whether a routine was linked is recorded, as routine != nullptr; the pointer itself is
  // not.
  return observe<routine_index("QL60258_IRQ_process_link")>(
      inner_.QL60258_IRQ_process_link(card, routine), card,
      [&](Status32 status) { recorder_.irq_link(card, routine != nullptr, status); });
}

Status32 LoggingDriver::QL60258_IRQ_enable(CardNo card, std::int32_t* cell) {
  // The cell pointer is not recorded. Enable and disable share irq_enable, with true here and
  // false in QL60258_IRQ_disable.
  return observe<routine_index("QL60258_IRQ_enable")>(
      inner_.QL60258_IRQ_enable(card, cell), card,
      [&](Status32 status) { recorder_.irq_enable(card, true, status); });
}

Status32 LoggingDriver::QL60258_IRQ_disable(CardNo card) {
  return observe<routine_index("QL60258_IRQ_disable")>(
      inner_.QL60258_IRQ_disable(card), card,
      [&](Status32 status) { recorder_.irq_enable(card, false, status); });
}

Status32 LoggingDriver::QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) {
  // As with the other reads, a null value cell gives no tc_read row.
  return observe<routine_index("QL60258_TC_read")>(inner_.QL60258_TC_read(card, reg, value), card,
                                                   [&](Status32 status) {
                                                     if (value != nullptr)
                                                       recorder_.tc_read(card, reg, *value, status);
                                                   });
}

Status32 LoggingDriver::QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) {
  return observe<routine_index("QL60258_TC_set")>(
      inner_.QL60258_TC_set(card, reg, value), card,
      [&](Status32 status) { recorder_.tc_set(card, reg, value, status); });
}

Status32 LoggingDriver::QL60258_timer_set(CardNo card, std::int32_t time_constant) {
  return observe<routine_index("QL60258_timer_set")>(
      inner_.QL60258_timer_set(card, time_constant), card,
      [&](Status32 status) { recorder_.timer_set(card, time_constant, status); });
}

Status32 LoggingDriver::QL60258_timer_start(CardNo card) {
  // Start and stop share timer_run, with true here and false in QL60258_timer_stop.
  return observe<routine_index("QL60258_timer_start")>(
      inner_.QL60258_timer_start(card), card,
      [&](Status32 status) { recorder_.timer_run(card, true, status); });
}

Status32 LoggingDriver::QL60258_timer_stop(CardNo card) {
  return observe<routine_index("QL60258_timer_stop")>(
      inner_.QL60258_timer_stop(card), card,
      [&](Status32 status) { recorder_.timer_run(card, false, status); });
}

}  // namespace ql::session_log

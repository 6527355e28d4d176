// A CardDriver that passes every call on to another one and tells the session recorder about it
// after it returns: the panel's calls, on the thread that made the LoggingDriver (the user
// interface's), with their arguments, out-cells and status; calls from any other thread (the
// interrupt routine's, on the driver's thread) only when they fail, without a lock.
#pragma once

#include <cstddef>
#include <optional>
#include <thread>

#include "driver/card_driver.h"
#include "session_log/session_recorder.h"

namespace ql::session_log {

class LoggingDriver final : public CardDriver {
 public:
  // Both must outlive the LoggingDriver.
  LoggingDriver(CardDriver& inner, SessionRecorder& recorder);

  Status32 QL60258_initial() override;
  Status32 QL60258_close() override;
  Status32 QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) override;
  Status32 QL60258_config_read(CardNo card, std::int16_t* word) override;
  Status32 QL60258_config_set(CardNo card, std::int16_t word) override;
  Status32 QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) override;
  Status32 QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) override;
  Status32 QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                              std::int16_t* state) override;
  Status32 QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                             std::int16_t state) override;
  Status32 QL60258_debounce_time_set(CardNo card, std::int16_t port, std::int16_t setting) override;
  Status32 QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                      std::int16_t* setting) override;
  Status32 QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) override;
  Status32 QL60258_IRQ_mask_read(CardNo card, std::int16_t source, std::int16_t* mask) override;
  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override;
  Status32 QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) override;
  Status32 QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) override;
  Status32 QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) override;
  Status32 QL60258_IRQ_enable(CardNo card, std::int32_t* cell) override;
  Status32 QL60258_IRQ_disable(CardNo card) override;
  Status32 QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) override;
  Status32 QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) override;
  Status32 QL60258_timer_set(CardNo card, std::int32_t time_constant) override;
  Status32 QL60258_timer_start(CardNo card) override;
  Status32 QL60258_timer_stop(CardNo card) override;

 private:
  // Tells the recorder about a call that returned `status`: on the owning thread `record(status)`
  // and then finished(), elsewhere only a failure.
  template <std::size_t Routine, typename Record>
  Status32 observe(Status32 status, std::optional<CardNo> card, Record&& record);

  CardDriver& inner_;
  SessionRecorder& recorder_;
  std::thread::id owner_thread_;
};

}  // namespace ql::session_log

// A CardDriver that passes every call on to another one and writes a line per call to a sink:
//
//   QL60258_info(2, &55296, &55551) = 0
//
// The routine name, the arguments in the order of the interface in decimal, and the status.
// An out-cell appears as '&' and the value it holds after the call ("&null" for a null cell);
// the interrupt routine appears as "irq_service" ("null" when none is given). A call from a thread
// other than the one that built the TracingDriver starts with "irq: " (trace_line.h).
//
// The line is written after the call returns, so a call that the driver makes back into the
// program (the interrupt routine) appears before the call that caused it.
//
// When the sink stops (a write failed, TraceSink::failure), the handler given to on_failure() is
// run once, on the thread that built the TracingDriver: right after the call whose line failed,
// or, when that was a call from another thread, after the next call made on that thread. The
// calls themselves go on as before.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "driver/card_driver.h"
#include "driver/trace_line.h"
#include "driver/trace_sink.h"

namespace ql {

class TracingDriver final : public CardDriver {
 public:
  // Traces calls to `inner` into `sink`; both must outlive the TracingDriver.
  TracingDriver(CardDriver& inner, TraceSink& sink);
  // Owns the driver and shares the sink (the caller may keep a pointer to read it back); both
  // must be non-null.
  TracingDriver(std::unique_ptr<CardDriver> inner, std::shared_ptr<TraceSink> sink);

  CardDriver& inner() { return *inner_; }

  // The handler for a stopped sink; it may touch what belongs to the building thread (windows).
  void on_failure(std::function<void(const TraceFailure&)> report) { report_ = std::move(report); }
  // Runs the handler now if the sink has stopped and it has not run yet. Only on the building
  // thread (the program calls it once more at its end, for a failure after the last call).
  void report_failure();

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
  // Calls `routine` of the inner driver and traces it under the name kRoutineNames[Index].
  template <std::size_t Index, typename... Args>
  Status32 forward(Status32 (CardDriver::*routine)(Args...), std::type_identity_t<Args>... args);

  std::unique_ptr<CardDriver> owned_inner_;
  std::shared_ptr<TraceSink> owned_sink_;
  CardDriver* inner_;
  TraceSink* sink_;
  std::thread::id owner_thread_;
  std::function<void(const TraceFailure&)> report_;
  bool reported_ = false;  // only touched on the owner thread
};

}  // namespace ql

/*
 * Wraps a CardDriver so that each call is passed on unchanged and then described in one text line
 * written to a TraceSink. Every public routine hands its member pointer and arguments to forward.
 * forward calls the inner driver, builds the line with trace_line and the append_argument
 * overloads, and returns the inner status untouched. The thread that built the wrapper is recorded
 * at construction. Calls from any other thread are marked in their line and never run the failure
 * handler, which report_failure runs at most once, on the building thread.
 */
#include "driver/call_trace.h"

#include <optional>
#include <string>

#include "driver/routine_index.h"

namespace ql {
namespace {

// One appender per kind of argument; the overload chosen by the argument's declared type decides
// how it is shown.
void append_argument(std::string& line, std::int16_t value) {
  // A plain value is shown in decimal with a leading '-' when negative, so a port of -1 prints as
  // "-1".
  line += std::to_string(value);
}

void append_argument(std::string& line, std::int32_t value) {
  line += std::to_string(value);
}

// The line is built after the inner call has returned, so an out-cell shows what the driver wrote
// into it, such as &55296. A null cell is printed as "null" instead of being read.
template <typename Cell>
void append_cell(std::string& line, const Cell* cell) {
  line += '&';
  line += cell != nullptr ? std::to_string(*cell) : std::string("null");
}

void append_argument(std::string& line, const std::int16_t* cell) {
  append_cell(line, cell);
}

void append_argument(std::string& line, const std::int32_t* cell) {
  append_cell(line, cell);
}

// The program hands the driver one interrupt routine; its name stands for the code address.
void append_argument(std::string& line, IrqRoutine routine) {
  // Only whether the pointer is null is shown; any non-null routine is printed under the one name.
  line += routine != nullptr ? "irq_service" : "null";
}

// With no arguments the pack expands to nothing and the line is just the name, "()", " = " and the
// status, as in QL60258_initial() = 0.
template <typename... Args>
std::string trace_line(bool from_other_thread, std::string_view routine_name, Status32 status,
                       const Args&... args) {
  std::string line;
  // The mark goes first, so a line written by another thread stands out at its very start.
  if (from_other_thread) line += kIrqMark;
  line += routine_name;
  line += '(';
  [[maybe_unused]] const char* separator = "";  // unused when a routine takes no arguments
  ((line += separator, append_argument(line, args), separator = ", "), ...);
  line += ") = ";
  // The full 32-bit result is printed, before any narrowing to a 16-bit status code.
  line += std::to_string(status);
  return line;
}

}  // namespace

// Borrows both objects. The owning pointers stay empty, so destroying the wrapper leaves the inner
// driver and the sink alone.
TracingDriver::TracingDriver(CardDriver& inner, TraceSink& sink)
    : inner_(&inner), sink_(&sink), owner_thread_(std::this_thread::get_id()) {}

// inner_ and sink_ are taken from the owning pointers after those have been moved in. This works
// because the members are initialised in declaration order and the owning ones are declared first.
TracingDriver::TracingDriver(std::unique_ptr<CardDriver> inner, std::shared_ptr<TraceSink> sink)
    : owned_inner_(std::move(inner)),
      owned_sink_(std::move(sink)),
      inner_(owned_inner_.get()),
      sink_(owned_sink_.get()),
      owner_thread_(std::this_thread::get_id()) {}

// type_identity_t keeps the arguments out of deduction, so Args comes only from the member
// pointer. A literal or a differently typed value then converts to the interface's parameter type.
template <std::size_t Index, typename... Args>
Status32 TracingDriver::forward(Status32 (CardDriver::*routine)(Args...),
                                std::type_identity_t<Args>... args) {
  // The inner call runs first, so its status and out-cells are known. Any interrupt routine the
  // driver runs during this call writes its own line before this one.
  const Status32 status = (inner_->*routine)(args...);
  // This is checked on every call because the same wrapper serves both the building thread and the
  // thread the driver calls back on.
  const bool from_other_thread = std::this_thread::get_id() != owner_thread_;
  sink_->write_line(trace_line(from_other_thread, kRoutineNames[Index], status, args...));
  // A failure caught by another thread's line waits for the building thread's next call, or for
  // the final report_failure.
  if (!from_other_thread) report_failure();
  return status;
}

// reported_ is set before the handler runs, so a handler that calls through this driver again
// cannot run twice.
void TracingDriver::report_failure() {
  if (reported_) return;
  const std::optional<TraceFailure> failure = sink_->failure();
  // With no handler set the failure still counts as reported, so a handler given later never sees
  // it.
  if (!failure) return;
  reported_ = true;
  if (report_) report_(*failure);
}

Status32 TracingDriver::QL60258_initial() {
  // The index is a template argument, so routine_index is evaluated at compile time and no name
  // lookup happens per call.
  return forward<routine_index("QL60258_initial")>(&CardDriver::QL60258_initial);
}

Status32 TracingDriver::QL60258_close() {
  return forward<routine_index("QL60258_close")>(&CardDriver::QL60258_close);
}

Status32 TracingDriver::QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) {
  return forward<routine_index("QL60258_info")>(&CardDriver::QL60258_info, card, a, b);
}

Status32 TracingDriver::QL60258_config_read(CardNo card, std::int16_t* word) {
  return forward<routine_index("QL60258_config_read")>(&CardDriver::QL60258_config_read, card,
                                                       word);
}

Status32 TracingDriver::QL60258_config_set(CardNo card, std::int16_t word) {
  return forward<routine_index("QL60258_config_set")>(&CardDriver::QL60258_config_set, card, word);
}

Status32 TracingDriver::QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) {
  return forward<routine_index("QL60258_port_read")>(&CardDriver::QL60258_port_read, card, port,
                                                     value);
}

Status32 TracingDriver::QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) {
  return forward<routine_index("QL60258_port_set")>(&CardDriver::QL60258_port_set, card, port,
                                                    value);
}

Status32 TracingDriver::QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                           std::int16_t* state) {
  return forward<routine_index("QL60258_point_read")>(&CardDriver::QL60258_point_read, card, port,
                                                      bit, state);
}

Status32 TracingDriver::QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                          std::int16_t state) {
  return forward<routine_index("QL60258_point_set")>(&CardDriver::QL60258_point_set, card, port,
                                                     bit, state);
}

Status32 TracingDriver::QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                                  std::int16_t setting) {
  return forward<routine_index("QL60258_debounce_time_set")>(&CardDriver::QL60258_debounce_time_set,
                                                             card, port, setting);
}

Status32 TracingDriver::QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                                   std::int16_t* setting) {
  return forward<routine_index("QL60258_debounce_time_read")>(
      &CardDriver::QL60258_debounce_time_read, card, port, setting);
}

Status32 TracingDriver::QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) {
  return forward<routine_index("QL60258_IRQ_mask_set")>(&CardDriver::QL60258_IRQ_mask_set, card,
                                                        source, mask);
}

Status32 TracingDriver::QL60258_IRQ_mask_read(CardNo card, std::int16_t source,
                                              std::int16_t* mask) {
  return forward<routine_index("QL60258_IRQ_mask_read")>(&CardDriver::QL60258_IRQ_mask_read, card,
                                                         source, mask);
}

Status32 TracingDriver::QL60258_IRQ_status_read(CardNo card, std::int16_t item,
                                                std::int16_t* value) {
  return forward<routine_index("QL60258_IRQ_status_read")>(&CardDriver::QL60258_IRQ_status_read,
                                                           card, item, value);
}

Status32 TracingDriver::QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) {
  return forward<routine_index("QL60258_IRQ_polarity_set")>(&CardDriver::QL60258_IRQ_polarity_set,
                                                            card, polarity);
}

Status32 TracingDriver::QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) {
  return forward<routine_index("QL60258_IRQ_polarity_read")>(&CardDriver::QL60258_IRQ_polarity_read,
                                                             card, polarity);
}

// The routine pointer is passed to the driver unchanged; only the trace line reduces it to
// "irq_service" or "null".
Status32 TracingDriver::QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) {
  return forward<routine_index("QL60258_IRQ_process_link")>(&CardDriver::QL60258_IRQ_process_link,
                                                            card, routine);
}

// The driver gets the cell's address as it is; the line shows the value the cell holds right after
// enabling.
Status32 TracingDriver::QL60258_IRQ_enable(CardNo card, std::int32_t* cell) {
  return forward<routine_index("QL60258_IRQ_enable")>(&CardDriver::QL60258_IRQ_enable, card, cell);
}

Status32 TracingDriver::QL60258_IRQ_disable(CardNo card) {
  return forward<routine_index("QL60258_IRQ_disable")>(&CardDriver::QL60258_IRQ_disable, card);
}

// Each argument is shown by the appender for its own type: a 16-bit register number and a 32-bit
// out-cell.
Status32 TracingDriver::QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) {
  return forward<routine_index("QL60258_TC_read")>(&CardDriver::QL60258_TC_read, card, reg, value);
}

Status32 TracingDriver::QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) {
  return forward<routine_index("QL60258_TC_set")>(&CardDriver::QL60258_TC_set, card, reg, value);
}

Status32 TracingDriver::QL60258_timer_set(CardNo card, std::int32_t time_constant) {
  return forward<routine_index("QL60258_timer_set")>(&CardDriver::QL60258_timer_set, card,
                                                     time_constant);
}

Status32 TracingDriver::QL60258_timer_start(CardNo card) {
  return forward<routine_index("QL60258_timer_start")>(&CardDriver::QL60258_timer_start, card);
}

Status32 TracingDriver::QL60258_timer_stop(CardNo card) {
  // Like every routine here, this writes its line and then, only on the building thread, checks
  // for a stopped sink.
  return forward<routine_index("QL60258_timer_stop")>(&CardDriver::QL60258_timer_stop, card);
}

}  // namespace ql

// Every driver routine called once, with what the call must hand on and what a trace of it says:
// the table of the call trace tests, which the session log's decorator is checked against too
// (a decorator that passes each call on unchanged leaves the same trace line beneath it).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "driver/card_driver.h"
#include "tests/driver/recording_fake_driver.h"

namespace ql::test {

namespace routine_calls {
// Stands for the program's interrupt routine; a trace names any routine "irq_service".
inline std::int32_t irq_service(std::int32_t) {
  // Only its address matters: the tests pass it to QL60258_IRQ_process_link and compare pointers.
  return 0;
}
}  // namespace routine_calls

// The 32-bit extremes check that the trace prints the full range, both as an out-cell value and as
// a returned status.
inline constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

struct TraceCase {
  // Calls one routine on the given driver, with out-cells as its own locals, and returns the
  // driver's status.
  std::function<Status32(CardDriver&)> call;
  Status32 status;        // what the fake answers
  CellFill fill;          // what the fake writes into out-cells
  ReceivedCall received;  // what must reach the fake
  std::string line;       // what must reach the trace
};

// Every routine once, out-cells starting at values the fake overwrites so that the trace shows
// the value after the call.
inline std::vector<TraceCase> every_routine() {
  using routine_calls::irq_service;
  // Rows follow kRoutineNames in order: the parameterised test compares each row's traced name
  // with the name at the same index.
  return {
      {[](CardDriver& d) { return d.QL60258_initial(); },
       0,
       {},
       {"QL60258_initial", {}},
       "QL60258_initial() = 0"},
      {[](CardDriver& d) { return d.QL60258_close(); },
       -1,
       {},
       {"QL60258_close", {}},
       "QL60258_close() = -1"},
      {[](CardDriver& d) {
         // Both cells start at -1, so 55296 and 55551 in the trace can only come from the fake's
         // fill.
         std::int32_t a = -1;
         std::int32_t b = -1;
         return d.QL60258_info(2, &a, &b);
       },
       0,
       {.first32 = 55296, .second32 = 55551},
       {"QL60258_info", {2}},
       "QL60258_info(2, &55296, &55551) = 0"},
      {[](CardDriver& d) {
         std::int16_t word = 0;
         // The fake's fill of 0x2A must be traced in decimal, as 42.
         return d.QL60258_config_read(1, &word);
       },
       0,
       {.cell16 = 0x2A},
       {"QL60258_config_read", {1}},
       "QL60258_config_read(1, &42) = 0"},
      {[](CardDriver& d) { return d.QL60258_config_set(0, -32768); },
       7,
       {},
       {"QL60258_config_set", {0, -32768}},
       "QL60258_config_set(0, -32768) = 7"},
      {[](CardDriver& d) {
         std::int16_t value = 0;
         // 255 fits in 16 bits, so it is traced as 255 rather than wrapping negative.
         return d.QL60258_port_read(4, 5, &value);
       },
       0,
       {.cell16 = 255},
       {"QL60258_port_read", {4, 5}},
       "QL60258_port_read(4, 5, &255) = 0"},
      {[](CardDriver& d) { return d.QL60258_port_set(1, 2, 0); },
       0,
       {},
       {"QL60258_port_set", {1, 2, 0}},
       "QL60258_port_set(1, 2, 0) = 0"},
      {[](CardDriver& d) {
         std::int16_t state = 0;
         return d.QL60258_point_read(5, 0, 1, &state);
       },
       0,
       {.cell16 = 1},
       {"QL60258_point_read", {5, 0, 1}},
       "QL60258_point_read(5, 0, 1, &1) = 0"},
      {[](CardDriver& d) { return d.QL60258_point_set(5, 2, 3, 1); },
       0,
       {},
       {"QL60258_point_set", {5, 2, 3, 1}},
       "QL60258_point_set(5, 2, 3, 1) = 0"},
      {[](CardDriver& d) { return d.QL60258_debounce_time_set(3, 4, 2); },
       0,
       {},
       {"QL60258_debounce_time_set", {3, 4, 2}},
       "QL60258_debounce_time_set(3, 4, 2) = 0"},
      {[](CardDriver& d) {
         // Starts at 9, so the trace's 3 shows the value after the call, not before.
         std::int16_t setting = 9;
         return d.QL60258_debounce_time_read(3, 1, &setting);
       },
       0,
       {.cell16 = 3},
       {"QL60258_debounce_time_read", {3, 1}},
       "QL60258_debounce_time_read(3, 1, &3) = 0"},
      {[](CardDriver& d) { return d.QL60258_IRQ_mask_set(0, 0, 129); },
       0,
       {},
       {"QL60258_IRQ_mask_set", {0, 0, 129}},
       "QL60258_IRQ_mask_set(0, 0, 129) = 0"},
      {[](CardDriver& d) {
         std::int16_t mask = 0;
         return d.QL60258_IRQ_mask_read(0, 1, &mask);
       },
       0,
       {.cell16 = 1},
       {"QL60258_IRQ_mask_read", {0, 1}},
       "QL60258_IRQ_mask_read(0, 1, &1) = 0"},
      {[](CardDriver& d) {
         std::int16_t value = 0;
         // The fill of -1 checks that a 16-bit out-cell is traced as signed.
         return d.QL60258_IRQ_status_read(3, 2, &value);
       },
       0,
       {.cell16 = -1},
       {"QL60258_IRQ_status_read", {3, 2}},
       "QL60258_IRQ_status_read(3, 2, &-1) = 0"},
      {[](CardDriver& d) { return d.QL60258_IRQ_polarity_set(2, 170); },
       0,
       {},
       {"QL60258_IRQ_polarity_set", {2, 170}},
       "QL60258_IRQ_polarity_set(2, 170) = 0"},
      {[](CardDriver& d) {
         std::int16_t polarity = 0;
         // The fake writes 85 into the cell, and the trace must show that value.
         return d.QL60258_IRQ_polarity_read(2, &polarity);
       },
       0,
       {.cell16 = 85},
       {"QL60258_IRQ_polarity_read", {2}},
       "QL60258_IRQ_polarity_read(2, &85) = 0"},
      {[](CardDriver& d) { return d.QL60258_IRQ_process_link(3, irq_service); },
       0,
       {},
       {"QL60258_IRQ_process_link", {3}},
       "QL60258_IRQ_process_link(3, irq_service) = 0"},
      {[](CardDriver& d) {
         // 77 is overwritten with 0, so "&0" in the trace is the value the fake wrote.
         std::int32_t cell = 77;
         return d.QL60258_IRQ_enable(3, &cell);
       },
       0,
       {.first32 = 0},
       {"QL60258_IRQ_enable", {3}},
       "QL60258_IRQ_enable(3, &0) = 0"},
      {[](CardDriver& d) { return d.QL60258_IRQ_disable(3); },
       12,
       {},
       {"QL60258_IRQ_disable", {3}},
       "QL60258_IRQ_disable(3) = 12"},
      {[](CardDriver& d) {
         std::int32_t value = 0;
         // The cell receives kInt32Min, which the trace must print whole as -2147483648.
         return d.QL60258_TC_read(1, 2, &value);
       },
       0,
       {.first32 = kInt32Min},
       {"QL60258_TC_read", {1, 2}},
       "QL60258_TC_read(1, 2, &-2147483648) = 0"},
      {[](CardDriver& d) { return d.QL60258_TC_set(1, 2, 0); },
       0,
       {},
       {"QL60258_TC_set", {1, 2, 0}},
       "QL60258_TC_set(1, 2, 0) = 0"},
      {[](CardDriver& d) { return d.QL60258_timer_set(0, -1); },
       kInt32Max,
       {},
       {"QL60258_timer_set", {0, -1}},
       "QL60258_timer_set(0, -1) = 2147483647"},
      {[](CardDriver& d) { return d.QL60258_timer_start(15); },
       0,
       {},
       {"QL60258_timer_start", {15}},
       "QL60258_timer_start(15) = 0"},
      {[](CardDriver& d) { return d.QL60258_timer_stop(-1); },
       kInt32Min,
       {},
       {"QL60258_timer_stop", {-1}},
       "QL60258_timer_stop(-1) = -2147483648"},
  };
}

}  // namespace ql::test

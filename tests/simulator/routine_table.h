// Every driver routine as a callable with valid arguments other than the card, writing into
// out-cells that start with sentinel values, so that tests can run the whole interface in a loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "driver/card_driver.h"

namespace ql::test {

// Lists every driver routine as a named RoutineCall whose call supplies fixed valid arguments
// apart from the card and points each output at a field of an OutCells, so tests can loop over
// every_routine() and run one check across the whole interface. Each OutCells field starts at a
// sentinel, and untouched() stays true only while all four fields still hold it, which lets a test
// show that a failing call wrote nothing. takes_card is false for QL60258_initial and
// QL60258_close, whose lambdas ignore the card argument.
struct OutCells {
  static constexpr std::int16_t kSentinel16 = 0x5A5A;
  static constexpr std::int32_t kSentinel32 = 0x5A5A5A5A;
  std::int16_t cell16 = kSentinel16;
  std::int32_t cell32a = kSentinel32;
  std::int32_t cell32b = kSentinel32;
  std::int32_t enable_cell = kSentinel32;

  // All four cells are compared, including enable_cell, which only the QL60258_IRQ_enable entry
  // passes to the driver.
  bool untouched() const {
    return cell16 == kSentinel16 && cell32a == kSentinel32 && cell32b == kSentinel32 &&
           enable_cell == kSentinel32;
  }
};

struct RoutineCall {
  std::string_view name;
  bool takes_card;
  std::function<Status32(CardDriver&, CardNo, OutCells&)> call;
};

// A routine that does nothing, linked by the QL60258_IRQ_process_link entry so that running the
// table needs no recorder.
inline std::int32_t ignore_interrupt(std::int32_t) {
  return 0;
}

inline const std::vector<RoutineCall>& every_routine() {
  // A function-local static, built on the first call and shared by every caller, so its order is
  // fixed; the faults tests check that this order matches kRoutineNames.
  static const std::vector<RoutineCall> routines = {
      {"QL60258_initial", false,
       [](CardDriver& d, CardNo, OutCells&) { return d.QL60258_initial(); }},
      {"QL60258_close", false, [](CardDriver& d, CardNo, OutCells&) { return d.QL60258_close(); }},
      {"QL60258_info", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         // Both 32-bit cells go to info, so a failing call must leave both at the sentinel.
         return d.QL60258_info(c, &o.cell32a, &o.cell32b);
       }},
      {"QL60258_config_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) { return d.QL60258_config_read(c, &o.cell16); }},
      {"QL60258_config_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_config_set(c, 0x09); }},
      {"QL60258_port_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) { return d.QL60258_port_read(c, 1, &o.cell16); }},
      {"QL60258_port_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_port_set(c, 3, 0x77); }},
      {"QL60258_point_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_point_read(c, 2, 3, &o.cell16);
       }},
      {"QL60258_point_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_point_set(c, 4, 1, 1); }},
      {"QL60258_debounce_time_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_debounce_time_set(c, 5, 2); }},
      {"QL60258_debounce_time_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_debounce_time_read(c, 5, &o.cell16);
       }},
      {"QL60258_IRQ_mask_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_IRQ_mask_set(c, kIrqDio, 0x33); }},
      {"QL60258_IRQ_mask_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_IRQ_mask_read(c, kIrqTc, &o.cell16);
       }},
      {"QL60258_IRQ_status_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_IRQ_status_read(c, kStatusEnable, &o.cell16);
       }},
      {"QL60258_IRQ_polarity_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_IRQ_polarity_set(c, 0x0F); }},
      {"QL60258_IRQ_polarity_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_IRQ_polarity_read(c, &o.cell16);
       }},
      {"QL60258_IRQ_process_link", true,
       [](CardDriver& d, CardNo c, OutCells&) {
         return d.QL60258_IRQ_process_link(c, &ignore_interrupt);
       }},
      {"QL60258_IRQ_enable", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         // The driver is handed the address of this OutCells' enable_cell.
         return d.QL60258_IRQ_enable(c, &o.enable_cell);
       }},
      {"QL60258_IRQ_disable", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_IRQ_disable(c); }},
      {"QL60258_TC_read", true,
       [](CardDriver& d, CardNo c, OutCells& o) {
         return d.QL60258_TC_read(c, kTcPreload, &o.cell32a);
       }},
      {"QL60258_TC_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_TC_set(c, kTcTimer, 1234); }},
      {"QL60258_timer_set", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_timer_set(c, 70000); }},
      {"QL60258_timer_start", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_timer_start(c); }},
      {"QL60258_timer_stop", true,
       [](CardDriver& d, CardNo c, OutCells&) { return d.QL60258_timer_stop(c); }},
  };
  // Returned by reference to the one static table, so ValuesIn in the test suites reads the same
  // entries each time.
  return routines;
}

}  // namespace ql::test

// The QL-60258 driver routines as the panel sees them.
//
// Every routine of the vendor library appears here under its exported name and with the exact
// widths of the library's C interface: the card number and every argument passed by value are
// 16-bit signed, except the 32-bit time constant and register value; every result is a 32-bit
// status (0 = success); out-cells are 16-bit or 32-bit cells that the routine fills.
//
// Implementations: the vendor library loaded by routine name (vendor_library.h), the simulated
// cards (simulator/), the call trace decorator (call_trace.h) and the test doubles.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ql {

using CardNo = std::int16_t;
using Status32 = std::int32_t;

// The card: six 8-bit ports, so 48 points; point n is port n / 8, bit n % 8.
inline constexpr int kPortCount = 6;
inline constexpr int kBitsPerPort = 8;
inline constexpr int kPointCount = kPortCount * kBitsPerPort;

// The card numbers a driver answers to run from 0 to this (the panel probes them all).
inline constexpr CardNo kHighestCardNo = 47;

// The interrupt routine the driver calls when a linked card interrupts: one 32-bit argument whose
// low 8 bits are the card number; returns 0. On a 64-bit platform a code address does not fit a
// 32-bit integer, so it travels as a real function pointer.
using IrqRoutine = std::int32_t (*)(std::int32_t);

// Register indices of QL60258_TC_read / QL60258_TC_set.
enum TcRegister : std::int16_t { kTcControl = 0, kTcPreload = 1, kTcTimer = 2 };
// Sources of QL60258_IRQ_mask_set / _read.
enum IrqSource : std::int16_t { kIrqDio = 0, kIrqTc = 1 };
// Items of QL60258_IRQ_status_read.
enum IrqItem : std::int16_t { kStatusDio = 0, kStatusTc = 1, kStatusEnable = 2 };

class CardDriver {
 public:
  virtual ~CardDriver() = default;

  virtual Status32 QL60258_initial() = 0;
  virtual Status32 QL60258_close() = 0;
  virtual Status32 QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) = 0;
  virtual Status32 QL60258_config_read(CardNo card, std::int16_t* word) = 0;
  virtual Status32 QL60258_config_set(CardNo card, std::int16_t word) = 0;
  virtual Status32 QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) = 0;
  virtual Status32 QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) = 0;
  virtual Status32 QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                      std::int16_t* state) = 0;
  virtual Status32 QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                     std::int16_t state) = 0;
  virtual Status32 QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                             std::int16_t setting) = 0;
  virtual Status32 QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                              std::int16_t* setting) = 0;
  virtual Status32 QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) = 0;
  virtual Status32 QL60258_IRQ_mask_read(CardNo card, std::int16_t source, std::int16_t* mask) = 0;
  virtual Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) = 0;
  virtual Status32 QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) = 0;
  virtual Status32 QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) = 0;
  virtual Status32 QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) = 0;
  virtual Status32 QL60258_IRQ_enable(CardNo card, std::int32_t* cell) = 0;
  virtual Status32 QL60258_IRQ_disable(CardNo card) = 0;
  virtual Status32 QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) = 0;
  virtual Status32 QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) = 0;
  virtual Status32 QL60258_timer_set(CardNo card, std::int32_t time_constant) = 0;
  virtual Status32 QL60258_timer_start(CardNo card) = 0;
  virtual Status32 QL60258_timer_stop(CardNo card) = 0;
};

// The exported names of the 24 routines, in the order of the interface above.
inline constexpr std::array<std::string_view, 24> kRoutineNames = {
    "QL60258_initial",
    "QL60258_close",
    "QL60258_info",
    "QL60258_config_read",
    "QL60258_config_set",
    "QL60258_port_read",
    "QL60258_port_set",
    "QL60258_point_read",
    "QL60258_point_set",
    "QL60258_debounce_time_set",
    "QL60258_debounce_time_read",
    "QL60258_IRQ_mask_set",
    "QL60258_IRQ_mask_read",
    "QL60258_IRQ_status_read",
    "QL60258_IRQ_polarity_set",
    "QL60258_IRQ_polarity_read",
    "QL60258_IRQ_process_link",
    "QL60258_IRQ_enable",
    "QL60258_IRQ_disable",
    "QL60258_TC_read",
    "QL60258_TC_set",
    "QL60258_timer_set",
    "QL60258_timer_start",
    "QL60258_timer_stop",
};

}  // namespace ql

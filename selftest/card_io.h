// The driver routines for one card as the checks call them: values in and out as plain numbers,
// and a routine that fails throws DriverFailure, which ends the check that made the call (the
// check runner catches it and reports the routine and its status).
#pragma once

#include <cstdint>
#include <string>

#include "driver/card_driver.h"
#include "driver/routine_index.h"

namespace ql::selftest {

struct DriverFailure {
  RoutineName routine;
  Status32 status = 0;
  // "QL60258_point_read returned 5"
  std::string text() const;
};

class CardIo {
 public:
  CardIo(CardDriver& driver, CardNo card) : driver_(driver), card_(card) {}

  CardDriver& driver() const { return driver_; }
  CardNo card() const { return card_; }

  void info(std::int32_t& first, std::int32_t& second);
  int config_read();
  void config_set(int word);
  int port_read(int port);
  void port_set(int port, int value);
  int point_read(int port, int bit);
  void point_set(int port, int bit, int state);
  int debounce_read(int port);
  void debounce_set(int port, int code);
  int mask_read(IrqSource source);
  void mask_set(IrqSource source, int mask);
  int polarity_read();
  void polarity_set(int polarity);
  int status_read(IrqItem item);
  void link(IrqRoutine routine);
  void enable(std::int32_t* cell);
  void disable();
  std::uint32_t tc_read(TcRegister reg);
  void tc_set(TcRegister reg, std::uint32_t value);
  void timer_set(std::uint32_t time_constant);
  void timer_start();
  void timer_stop();

 private:
  CardDriver& driver_;
  CardNo card_;
};

}  // namespace ql::selftest

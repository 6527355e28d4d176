// The driver routines for one card as the io tool's commands call them: values in and out as
// plain numbers, and a call the card refuses as a Refusal that names the routine and its status.
//
//   const Answer<int> word = card.config_read();
//   if (!word) return refused(word.error());
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "driver/card_driver.h"
#include "driver/routine_index.h"

namespace ql::io {

struct Refusal {
  RoutineName routine;
  Status32 status = 0;
  CardNo card = 0;
  // "card 1 refused QL60258_point_set: status 3"
  std::string text() const;
};

struct Done {};

template <typename Value>
using Answer = Result<Value, Refusal>;

class CardAccess {
 public:
  CardAccess(CardDriver& driver, CardNo card) : driver_(driver), card_(card) {}

  CardNo card() const { return card_; }

  Answer<int> config_read();
  Answer<Done> config_set(int word);
  Answer<int> port_read(int port);  // 0..255
  Answer<Done> port_set(int port, int value);
  Answer<int> point_read(int port, int bit);  // 0 or 1
  Answer<Done> point_set(int port, int bit, int state);
  Answer<int> debounce_read(int port);
  Answer<Done> debounce_set(int port, int code);
  Answer<int> mask_read(IrqSource source);
  Answer<Done> mask_set(IrqSource source, int mask);
  Answer<int> polarity_read();
  Answer<Done> polarity_set(int polarity);
  Answer<int> status_read(IrqItem item);  // the 16-bit word as read
  Answer<Done> link(IrqRoutine routine);
  Answer<Done> enable(std::int32_t* cell);
  Answer<Done> disable();
  Answer<std::uint32_t> tc_read(TcRegister reg);
  Answer<Done> tc_set(TcRegister reg, std::uint32_t value);
  Answer<Done> timer_set(std::uint32_t time_constant);
  Answer<Done> timer_start();
  Answer<Done> timer_stop();

 private:
  Answer<Done> checked(RoutineName routine, Status32 status) const;
  // The value the routine filled in (`value` runs only after the call), or its refusal.
  template <typename Read>
  auto answer(RoutineName routine, Status32 status, Read value) const -> Answer<decltype(value())> {
    if (status != 0) return Failure{Refusal{routine, status, card_}};
    return value();
  }

  CardDriver& driver_;
  CardNo card_;
};

}  // namespace ql::io

// The link between a driver and the shared state, for as long as a DriverLink lives.
//
// irq_service is a plain function that the driver may call on a thread of its own at any moment;
// it reaches the driver through Global::driver. A DriverLink sets that pointer when it is made
// and clears it when it goes away, so the pointer can never outlive the object that set it: make
// the link after the driver and let it go before the driver does (a member declared after the
// driver does exactly that).
//
// Making a link also puts every other cell of the shared state back to zero, so that each run,
// and each test, starts from the state the program starts from.
#pragma once

#include "core/global_state.h"
#include "driver/card_driver.h"

namespace ql {

class DriverLink {
 public:
  explicit DriverLink(CardDriver& driver, Global& shared = global());
  // Clears the pointer, unless another link has replaced this one meanwhile.
  ~DriverLink();
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  CardDriver& driver() const { return driver_; }
  Global& shared() const { return shared_; }

 private:
  CardDriver& driver_;
  Global& shared_;
};

}  // namespace ql

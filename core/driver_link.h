// The link between a driver and the shared state, for as long as a DriverLink lives.
//
// irq_service is a plain function that the driver may call on a thread of its own at any moment;
// it reaches the driver through Global::driver. A DriverLink sets that pointer when it is made,
// and its end clears it and then waits until no call of irq_service is still under way, so that
// once the end has returned nothing irq_service uses (the driver and every decorator in front of
// it) is used again: a call that starts later finds no driver and returns at once. Make the link
// after the driver and let it end before the driver goes away (a member declared after the
// driver does exactly that).
//
// The interrupt path takes no lock for this: irq_service only counts itself in and out with
// atomics. The end waits a bounded time (a driver that never returns from a call must not hang
// the program's end); unlink() says whether it got there, so that a program can end without
// destroying what a stuck call still uses.
//
// Making a link also puts every other cell of the shared state back to zero, so that each run,
// and each test, starts from the state the program starts from.
#pragma once

#include <chrono>

#include "core/global_state.h"
#include "driver/card_driver.h"

namespace ql {

// How long the end of a link waits for a call of irq_service to leave the driver. A call takes
// two status reads: microseconds on any driver that works.
inline constexpr std::chrono::milliseconds kUnlinkBound{2000};

class DriverLink {
 public:
  explicit DriverLink(CardDriver& driver, Global& shared = global());
  // unlink(). If a call of irq_service is still inside the driver after kUnlinkBound, the process
  // is aborted: going on would free what that call is using.
  ~DriverLink();
  DriverLink(const DriverLink&) = delete;
  DriverLink& operator=(const DriverLink&) = delete;

  // Ends the link: irq_service no longer reaches the driver (the pointer is cleared, unless
  // another link has replaced this one meanwhile), and this waits up to `bound` until no call of
  // irq_service is under way. True once none is; false when one is still running after `bound`.
  // Safe to call again.
  bool unlink(std::chrono::milliseconds bound = kUnlinkBound);

  CardDriver& driver() const { return driver_; }
  Global& shared() const { return shared_; }

 private:
  CardDriver& driver_;
  Global& shared_;
};

}  // namespace ql

#include "core/driver_link.h"

namespace ql {

DriverLink::DriverLink(CardDriver& driver, Global& shared) : driver_(driver), shared_(shared) {
  reset(shared_);
  shared_.driver.store(&driver_);
}

DriverLink::~DriverLink() {
  CardDriver* linked = &driver_;
  shared_.driver.compare_exchange_strong(linked, nullptr);
}

}  // namespace ql

#include "core/driver_link.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ql {

DriverLink::DriverLink(CardDriver& driver, Global& shared) : driver_(driver), shared_(shared) {
  reset(shared_);
  shared_.driver.store(&driver_);
}

DriverLink::~DriverLink() {
  if (unlink()) return;
  std::fputs(
      "A call of the interrupt routine is still inside the driver; stopping rather than "
      "freeing what it uses.\n",
      stderr);
  std::abort();
}

bool DriverLink::unlink(std::chrono::milliseconds bound) {
  CardDriver* linked = &driver_;
  shared_.driver.compare_exchange_strong(linked, nullptr);
  // Also when another link has taken over: a call that found this link's driver before that may
  // still be inside it.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (shared_.irq_calls_under_way.load() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

}  // namespace ql

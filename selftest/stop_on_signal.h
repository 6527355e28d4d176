// Asks the run to stop when the process receives SIGINT (Ctrl+C) or SIGTERM: the check under way
// ends at its next wait, the card is put back as it was found, and the program ends with the
// report so far. Further signals while the card is being put back change nothing.
#pragma once

#include <atomic>

namespace ql::selftest {

class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  const std::atomic<bool>& requested() const;
};

}  // namespace ql::selftest

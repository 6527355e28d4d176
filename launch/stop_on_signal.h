// Asks a program's run to stop when the process receives SIGINT (Ctrl+C) or SIGTERM, instead of
// ending the process: the program sees the request at its next wait, puts the card back as it
// was found and ends the regular way (the self-test with its report so far, the io tool with
// what it has seen). Further signals while the card is being put back change nothing.
#pragma once

#include <atomic>

namespace ql::launch {

class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  const std::atomic<bool>& requested() const;
};

}  // namespace ql::launch

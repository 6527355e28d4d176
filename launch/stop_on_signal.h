// Asks a program's run to stop when the process receives SIGINT (Ctrl+C) or SIGTERM, instead of
// ending the process: the program sees the request at its next wait, puts the card back as it
// was found and ends the regular way (the self-test with its report so far, the io tool with
// what it has seen). Further signals while the card is being put back change nothing.
//
// The signals are blocked in the thread that makes the StopOnSignal (and so in every thread it
// starts afterwards) and taken by a thread of its own with sigwait, so that no thread is
// interrupted and a runtime that defers signal handlers (ThreadSanitizer's) cannot hold one back.
// A handler that raises the same flag stays installed for threads made earlier by others (a
// vendor library's) that leave the signals unblocked.
#pragma once

#include <csignal>

#include <atomic>
#include <thread>

namespace ql::launch {

class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  const std::atomic<bool>& requested() const;

 private:
  void take_signals();

  sigset_t mask_before_{};
  std::atomic<bool> ending_{false};
  std::thread taker_;
};

}  // namespace ql::launch

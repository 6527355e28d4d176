/*
 * Turns SIGINT and SIGTERM into a shared stop flag. The constructor clears the flag, installs a
 * handler that sets it, blocks both signals in the calling thread and starts a taker thread that
 * waits with sigwait. The destructor stops the taker, restores default handling and puts back the
 * earlier mask.
 */
#include "launch/stop_on_signal.h"

#include <pthread.h>

namespace ql::launch {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
  stop_requested.store(true);
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

StopOnSignal::StopOnSignal() {
  // The flag is cleared so a request from an earlier StopOnSignal does not carry over.
  stop_requested.store(false);
  handle(SIGINT, on_stop_signal);
  handle(SIGTERM, on_stop_signal);
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, &mask_before_);
  taker_ = std::thread([this] { take_signals(); });
}

StopOnSignal::~StopOnSignal() {
  ending_.store(true);
  // Blocked in the taker as everywhere: this one waits for its sigwait.
  pthread_kill(taker_.native_handle(), SIGTERM);
  taker_.join();
  handle(SIGINT, SIG_DFL);
  handle(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

void StopOnSignal::take_signals() {
  const sigset_t signals = stop_signals();
  while (!ending_.load()) {
    int signal = 0;
    // A failed sigwait is simply retried.
    if (sigwait(&signals, &signal) != 0) continue;
    if (!ending_.load()) stop_requested.store(true);
  }
}

const std::atomic<bool>& StopOnSignal::requested() const {
  return stop_requested;
}

}  // namespace ql::launch

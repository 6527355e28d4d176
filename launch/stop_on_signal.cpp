#include "launch/stop_on_signal.h"

#include <csignal>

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

}  // namespace

StopOnSignal::StopOnSignal() {
  stop_requested.store(false);
  handle(SIGINT, on_stop_signal);
  handle(SIGTERM, on_stop_signal);
}

StopOnSignal::~StopOnSignal() {
  handle(SIGINT, SIG_DFL);
  handle(SIGTERM, SIG_DFL);
}

const std::atomic<bool>& StopOnSignal::requested() const {
  return stop_requested;
}

}  // namespace ql::launch

#include "app/quit_on_signal.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace ql::app {

namespace {

// The signal handler may only do async-signal-safe work: it writes one byte into a pipe, and the
// event loop reads it.
int signal_pipe[2] = {-1, -1};

// Set by the first stop signal; never lowered, as the regular end it starts may hang.
volatile std::sig_atomic_t stop_requested = 0;

extern "C" void on_quit_signal(int number) {
  if (stop_requested != 0) {
    // The second request: the default action ends the process at once (and the parent sees
    // which signal ended it).
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  stop_requested = 1;
  send_wake_byte(signal_pipe[1]);
}

}  // namespace

void send_wake_byte(int fd) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  errno = saved;
}

QuitOnSignal::QuitOnSignal(std::function<void()> quit) : quit_(std::move(quit)) {
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    while (::read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (quit_) quit_();
  });
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace ql::app

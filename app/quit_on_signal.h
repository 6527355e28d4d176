// Ends the panel the regular way (the Quit menu entry: close the driver, then end) when the
// process receives SIGINT or SIGTERM, so that Ctrl+C in a terminal or a service manager's stop
// still closes the driver. A second of those signals ends the process at once, by the signal's
// default action: the way out when the regular end hangs (a driver call that never returns).
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ql::app {

// The signal handler's one piece of work: one byte into `fd` (the write end of a non-blocking
// pipe), leaving errno as it found it, since the handler interrupts code that may be about to read
// it. Async-signal-safe.
void send_wake_byte(int fd);

class QuitOnSignal : public QObject {
 public:
  // `quit` runs on the thread of the user interface, from the event loop.
  explicit QuitOnSignal(std::function<void()> quit);
  ~QuitOnSignal() override;

 private:
  std::function<void()> quit_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ql::app

// Ends the panel the regular way (the Quit menu entry: close the driver, then end) when the
// process receives SIGINT or SIGTERM, so that Ctrl+C in a terminal or a service manager's stop
// still closes the driver.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ql::app {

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

// What the window model needs from the toolkit that renders it: a place to run periodic timers,
// a modal message box, and someone to tell about windows and controls that change.
#pragma once

#include <string_view>

namespace ql::rt {

class Control;
class Runtime;
class Timer;
class Window;

// Runs the model's periodic timers: the Qt front end with real timers, the test back end with a
// virtual clock. When an armed timer falls due the host calls Runtime::timer_due.
class TimerHost {
 public:
  virtual ~TimerHost() = default;
  // The runtime introduces itself from its constructor: the host calls it back from then on.
  virtual void attach(Runtime& runtime) = 0;
  // Starts (or restarts) the interval of an enabled timer: its next tick comes interval_ms from
  // now.
  virtual void arm(Timer& timer, int interval_ms) = 0;
  virtual void disarm(Timer& timer) = 0;
};

// Shows a modal message box with one OK button and returns when the user has closed it.
class MessageHost {
 public:
  virtual ~MessageHost() = default;
  virtual void show_message(std::string_view caption, std::string_view prompt) = 0;
};

// Told of every change a front end has to show. Never runs handlers.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void window_created(Window&) {}
  virtual void window_destroyed(Window&) {}
  virtual void window_visibility_changed(Window&) {}
  // The program showed a window that is already shown: it comes to the front and becomes the
  // active window, every time.
  virtual void window_brought_to_front(Window&) {}
  virtual void control_changed(Control&) {}
  virtual void program_ended(int /*exit_code*/) {}
};

}  // namespace ql::rt

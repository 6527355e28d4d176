// The runtime that holds the windows together: the toolkit hosts, event dispatch, the modal
// message box and the end of the program.
//
// Every event that comes from outside the model — a user action, a timer tick, the start of the
// program — enters through dispatch(). Handlers run one at a time on the user-interface thread;
// the handlers they set off (assignments, window creation) run nested inside them.
//
// Timers and the message box: while a message box is open no timer handler runs; a tick that
// falls due meanwhile is dropped, and the timer goes on at its next interval after the box is
// closed. So no handler re-enters itself through a box's own event loop and boxes cannot pile up
// (a card that refuses every write under a fast timer shows one box at a time, not one per tick).
//
// Ending the program is immediate: end() unwinds the running handler and everything that called
// it up to dispatch(), stops every timer, and from then on dispatch() runs nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/model/hosts.h"

namespace ql::rt {

class Window;
class Timer;

// Thrown by Runtime::end() to unwind the handlers that are running; caught only by dispatch().
// Deliberately not derived from std::exception, so no handler swallows it by accident.
struct ProgramEnded {};

inline constexpr std::string_view kApplicationTitle = "QL60258";

class Runtime {
 public:
  // Attaches itself to `timers`, which must outlive it (so must `messages`).
  Runtime(TimerHost& timers, MessageHost& messages);

  void set_observer(ModelObserver* observer) { observer_ = observer; }
  ModelObserver* observer() const { return observer_; }
  TimerHost& timers() const { return timers_; }

  // Runs an event from outside the model. Returns false when the program has ended (before or
  // during the event). An exception other than the end of the program that escapes a handler is
  // a defect: it is reported on stderr and the event ends there, but the program goes on.
  bool dispatch(const std::function<void()>& event);

  // The modal message box (caption "QL60258", one OK button); returns when it is closed. If the
  // program ended while the box was open, it unwinds the calling handler instead of returning.
  void message_box(std::string_view prompt);
  bool message_box_open() const { return modal_depth_ > 0; }

  // Ends the program at once with the given exit status. Does not return.
  [[noreturn]] void end(int exit_code);
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }

  // Called by the timer host when an armed timer falls due.
  void timer_due(Timer& timer);

 private:
  TimerHost& timers_;
  MessageHost& messages_;
  ModelObserver* observer_ = nullptr;
  int modal_depth_ = 0;
  bool ended_ = false;
  int exit_code_ = 0;
  std::vector<Timer*> live_timers_;
  friend class Timer;
};

}  // namespace ql::rt

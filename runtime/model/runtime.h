// The runtime that holds the windows together: the toolkit hosts, event dispatch, the modal
// message box and the end of the program.
//
// Every event that comes from outside the model — a user action, a timer tick, the start of the
// program — enters through dispatch(). Handlers run one at a time on the user-interface thread;
// the handlers they set off (assignments, window creation) run nested inside them.
//
// Timers and the message box: while a message box is open no timer handler runs, so no handler
// re-enters itself through a box's own event loop and boxes cannot pile up (a card that refuses
// every write under a fast timer shows one box at a time, not one per tick). A timer that falls
// due while a box is open is owed that tick: it gets it once, however many intervals the box
// stayed open, as soon as the box is closed and the event that opened it has ended (a tick never
// runs in the middle of another handler). Its regular ticks go on at its interval meanwhile.
// Switching the timer off (or off and on, which restarts its interval), or destroying its window,
// forgives the owed tick. So a timer's promise ("the error text goes 5 s after the last report")
// is kept to within the time a box was open, not one interval later.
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
  // Runs the ticks owed by timers that fell due while a box was open, once each, in the order they
  // fell due; only between events, when no box is open.
  void run_owed_ticks();
  void forgive_owed_tick(Timer& timer);

  TimerHost& timers_;
  MessageHost& messages_;
  ModelObserver* observer_ = nullptr;
  int modal_depth_ = 0;
  int event_depth_ = 0;  // events running inside dispatch(), nested ones included
  bool running_owed_ticks_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
  std::vector<Timer*> live_timers_;
  std::vector<Timer*> owed_ticks_;  // armed timers, each at most once
  friend class Timer;
};

}  // namespace ql::rt

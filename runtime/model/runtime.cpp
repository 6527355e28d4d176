#include "runtime/model/runtime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "base/program_name.h"
#include "base/scope_exit.h"
#include "runtime/model/controls.h"

namespace ql::rt {

Runtime::Runtime(TimerHost& timers, MessageHost& messages) : timers_(timers), messages_(messages) {
  timers_.attach(*this);
}

bool Runtime::dispatch(const std::function<void()>& event) {
  if (ended_) return false;
  try {
    event();
  } catch (const ProgramEnded&) {
    return false;
  } catch (const std::exception& error) {
    const std::string message =
        diagnostic(kPanelProgramName, std::string("an event handler failed: ") + error.what());
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return !ended_;
}

void Runtime::message_box(std::string_view prompt) {
  if (ended_) return;
  ++modal_depth_;
  const ScopeExit closed([this] { --modal_depth_; });
  messages_.show_message(kApplicationTitle, prompt);
  // The box's own event loop may have delivered an event that ended the program (the main
  // window's close, say); the handler that opened the box must not go on.
  if (ended_) throw ProgramEnded{};
}

void Runtime::end(int exit_code) {
  if (!ended_) {
    ended_ = true;
    exit_code_ = exit_code;
    // Copy: disarming edits the list.
    for (Timer* timer : std::vector<Timer*>(live_timers_)) timer->stop_with_window();
    if (observer_) observer_->program_ended(exit_code);
  }
  throw ProgramEnded{};
}

void Runtime::timer_due(Timer& timer) {
  if (ended_ || modal_depth_ > 0 || timer.ticking_ || !timer.armed_) return;
  dispatch([&timer] {
    timer.ticking_ = true;
    const ScopeExit done([&timer] { timer.ticking_ = false; });
    if (timer.on_tick) timer.on_tick();
  });
}

}  // namespace ql::rt

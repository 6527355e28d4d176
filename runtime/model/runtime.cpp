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
  {
    ++event_depth_;
    const ScopeExit event_ended([this] { --event_depth_; });
    try {
      event();
    } catch (const ProgramEnded&) {
      return false;
    } catch (const std::exception& error) {
      const std::string message =
          diagnostic(kPanelProgramName, std::string("an event handler failed: ") + error.what());
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  }
  if (!owed_ticks_.empty()) run_owed_ticks();  // no call for the usual empty list
  return !ended_;
}

void Runtime::message_box(std::string_view prompt) {
  if (ended_) return;
  {
    ++modal_depth_;
    const ScopeExit closed([this] { --modal_depth_; });
    messages_.show_message(kApplicationTitle, prompt);
  }
  // The box's own event loop may have delivered an event that ended the program (the main
  // window's close, say); the handler that opened the box must not go on.
  if (ended_) throw ProgramEnded{};
  // A box opened outside any event (by a test, say) pays its owed ticks as it closes.
  run_owed_ticks();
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
  if (ended_ || !timer.armed_) return;
  if (modal_depth_ > 0) {
    if (std::find(owed_ticks_.begin(), owed_ticks_.end(), &timer) == owed_ticks_.end()) {
      owed_ticks_.push_back(&timer);
    }
    return;
  }
  if (timer.ticking_) return;
  dispatch([&timer] {
    timer.ticking_ = true;
    const ScopeExit done([&timer] { timer.ticking_ = false; });
    if (timer.on_tick) timer.on_tick();
  });
}

void Runtime::run_owed_ticks() {
  if (event_depth_ > 0 || modal_depth_ > 0 || running_owed_ticks_) return;
  running_owed_ticks_ = true;
  const ScopeExit done([this] { running_owed_ticks_ = false; });
  // A tick run here may open a box of its own and so owe further ticks: they join the queue.
  while (!ended_ && !owed_ticks_.empty()) {
    Timer* timer = owed_ticks_.front();
    owed_ticks_.erase(owed_ticks_.begin());
    timer_due(*timer);
  }
}

void Runtime::forgive_owed_tick(Timer& timer) {
  std::erase(owed_ticks_, &timer);
}

}  // namespace ql::rt

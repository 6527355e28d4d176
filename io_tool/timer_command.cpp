// timer: the timer/counter's time constant, start, stop, clear and registers.
#include <array>

#include "io_tool/commands.h"

namespace ql::io {

namespace {

// The order in which read shows the registers when none is named.
constexpr std::array<TcRegister, 3> kRegisters = {kTcControl, kTcPreload, kTcTimer};

const char* register_name(TcRegister reg) {
  switch (reg) {
    case kTcControl:
      return "TC_CONTROL";
    case kTcPreload:
      return "PRELOAD";
    // Any other register is named TIMER.
    default:
      return "TIMER";
  }
}

void show_register(Context& c, TcRegister reg, std::uint32_t value) {
  c.out.result(std::string(register_name(reg)) + "=" + std::to_string(value),
               Json().add("register", register_name(reg)).add("value", value));
}

void show_done(Context& c, const std::string& plain, const char* action) {
  c.out.result(plain, Json().add("timer", action));
}

}  // namespace

CommandResult run_timer(Context& c, const TimerRequest& request) {
  using Action = TimerRequest::Action;
  switch (request.action) {
    case Action::kSet:
      // A named register is written as given; without one, the value is the time constant.
      if (request.reg) {
        if (auto done = c.card.tc_set(*request.reg, request.value); !done) {
          return refused(done.error());
        }
        show_register(c, *request.reg, request.value);
        return std::nullopt;
      }
      if (auto done = c.card.timer_set(request.value); !done) return refused(done.error());
      // The period is one more than the constant, widened first so 4294967295 gives 4294967296
      // rather than wrapping; e.g. 999 gives 1000 us.
      c.out.result("time constant " + std::to_string(request.value) + ": period " +
                       std::to_string(std::uint64_t{request.value} + 1) + " us",
                   Json()
                       .add("time_constant", request.value)
                       .add("period_us", static_cast<std::int64_t>(request.value) + 1));
      return std::nullopt;
    case Action::kStart:
      if (auto done = c.card.timer_start(); !done) return refused(done.error());
      show_done(c, "timer started", "started");
      return std::nullopt;
    case Action::kStop:
      if (auto done = c.card.timer_stop(); !done) return refused(done.error());
      show_done(c, "timer stopped", "stopped");
      return std::nullopt;
    case Action::kClear:
      // Clear is a stop, then a time constant of 0; a refused stop leaves the constant untouched.
      if (auto done = c.card.timer_stop(); !done) return refused(done.error());
      if (auto done = c.card.timer_set(0); !done) return refused(done.error());
      show_done(c, "timer stopped and cleared", "cleared");
      return std::nullopt;
    case Action::kRead:
      for (TcRegister reg : kRegisters) {
        // With a register named, only that one is read; otherwise all three, in kRegisters' order.
        if (request.reg && *request.reg != reg) continue;
        const Answer<std::uint32_t> value = c.card.tc_read(reg);
        if (!value) return refused(value.error());
        show_register(c, reg, *value);
      }
      return std::nullopt;
  }
  // An action outside the enumerators does nothing and succeeds.
  return std::nullopt;
}

}  // namespace ql::io

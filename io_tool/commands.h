// The io tool's commands, each on an initialised driver and the card the command line chose.
//
// A command writes its results through Output as they come and ends at the first call the card
// refuses, after putting back whatever it changed only for its own use (interrupt masks,
// polarity, enable, a pulsed output): nothing is left changed that the command did not ask for.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "driver/card_driver.h"
#include "io_tool/card_access.h"
#include "io_tool/output.h"
#include "io_tool/pace.h"
#include "io_tool/requests.h"

namespace ql::io {

// Why a command did not do all it was asked: the exit status and the message for stderr.
struct CommandError {
  int exit_code = 1;
  std::string message;
};
using CommandResult = std::optional<CommandError>;  // none: done

CommandError refused(const Refusal& refusal);

struct Context {
  CardAccess card;
  Output& out;
  Pace& pace;
  const std::atomic<bool>& stop;  // Ctrl+C or SIGTERM: the waiting commands end early
};

// How often watch reads the inputs it polls, and the step of every wait.
inline constexpr Micros kTick{1'000};

CommandResult run_list(CardDriver& driver, Output& out);
CommandResult run_get(Context& c, const GetRequest& request);
CommandResult run_set(Context& c, const SetRequest& request);
CommandResult run_show_modes(Context& c);
CommandResult run_show_debounce(Context& c);
CommandResult run_pulse(Context& c, const PulseRequest& request);
CommandResult run_watch(Context& c, const WatchRequest& request);
CommandResult run_irq_count(Context& c, const IrqCountRequest& request);
CommandResult run_irq_mask(Context& c, const IrqMaskRequest& request);
CommandResult run_irq_polarity(Context& c, const IrqPolarityRequest& request);
CommandResult run_timer(Context& c, const TimerRequest& request);
CommandResult run_status(Context& c);

// Waits in steps of kTick until `deadline` (none: for ever) or a stop request; true when the
// deadline came, false when stopped first.
bool wait_until(Context& c, std::optional<Micros> deadline);

}  // namespace ql::io

/*
 * Runs one parsed invocation on a card driver and turns the outcome into an exit status. run_io
 * attaches the interrupt tally, initialises the driver, hands off to run_on_driver and closes the
 * driver again, both after a failed initialisation and after the command has run. run_on_driver
 * runs list without choosing a card; otherwise it takes the card given or the one the probe finds,
 * builds the Context, and dispatch calls the command function that matches the request's type.
 */
#include "io_tool/io_run.h"

#include <type_traits>
#include <variant>

#include "driver/card_probe.h"
#include "io_tool/commands.h"
#include "io_tool/help_text.h"
#include "io_tool/irq_tally.h"

namespace ql::io {

namespace {

// Each request type is routed to its run_ function; a type with no branch, ListRequest included,
// reaches the final return and reports success without doing anything, so a new request type needs
// its own branch here.
CommandResult dispatch(Context& c, const Command& command) {
  return std::visit(
      [&c](const auto& request) -> CommandResult {
        using Request = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Request, GetRequest>) return run_get(c, request);
        if constexpr (std::is_same_v<Request, SetRequest>) return run_set(c, request);
        if constexpr (std::is_same_v<Request, ShowModesRequest>) return run_show_modes(c);
        if constexpr (std::is_same_v<Request, ShowDebounceRequest>) return run_show_debounce(c);
        if constexpr (std::is_same_v<Request, PulseRequest>) return run_pulse(c, request);
        if constexpr (std::is_same_v<Request, WatchRequest>) return run_watch(c, request);
        if constexpr (std::is_same_v<Request, IrqCountRequest>) return run_irq_count(c, request);
        if constexpr (std::is_same_v<Request, IrqMaskRequest>) return run_irq_mask(c, request);
        if constexpr (std::is_same_v<Request, IrqPolarityRequest>) {
          return run_irq_polarity(c, request);
        }
        if constexpr (std::is_same_v<Request, TimerRequest>) return run_timer(c, request);
        if constexpr (std::is_same_v<Request, StatusRequest>) return run_status(c);
        return std::nullopt;  // list runs without a card
      },
      command);
}

CommandResult run_on_driver(const Invocation& invocation, CardDriver& driver, Pace& pace,
                            const std::atomic<bool>& stop, Output& out) {
  if (std::holds_alternative<ListRequest>(invocation.command)) return run_list(driver, out);
  CardNo card = 0;
  if (invocation.card) {
    card = *invocation.card;
  } else {
    const std::vector<CardNo> found = probe_cards(driver);
    if (found.empty()) {
      return CommandError{kExitRefused, "no card answers the probe of card numbers 0 to " +
                                            std::to_string(kHighestCardNo)};
    }
    // Takes the last card that probe_cards lists, which the tool help describes as the highest
    // that answers.
    card = found.back();
  }
  Context context{CardAccess(driver, card), out, pace, stop};
  return dispatch(context, invocation.command);
}

}  // namespace

int run_io(const Invocation& invocation, CardDriver& driver, Pace& pace,
           const std::atomic<bool>& stop, Output& out) {
  // Declared first so that it lives from before the driver is initialised until after it is closed
  // on every return path below.
  const irq_tally::Attachment attachment(driver, pace);
  const Status32 initial = driver.QL60258_initial();
  if (initial != 0) {
    driver.QL60258_close();
    out.note("the driver is not ready: QL60258_initial returned " + std::to_string(initial));
    return kExitRefused;
  }
  const CommandResult result = run_on_driver(invocation, driver, pace, stop, out);
  driver.QL60258_close();
  if (result) {
    out.note(result->message);
    return result->exit_code;
  }
  // A command that reported success still exits with status 1, and with no note, when writing its
  // output failed.
  return out.broken() ? kExitRefused : kExitDone;
}

}  // namespace ql::io

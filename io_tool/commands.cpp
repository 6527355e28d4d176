// What the commands share: refusals as errors and waiting; and list.
#include "io_tool/commands.h"

#include <algorithm>

namespace ql::io {

// A refusal always becomes exit status 1, the value of kExitRefused, with the refusal's own text
// as the message.
CommandError refused(const Refusal& refusal) {
  return CommandError{1, refusal.text()};
}

// Without a deadline it only checks stop and the output every kTick; with one, each sleep is cut
// to the time left, so a deadline 2500 us away sleeps 1000, 1000 and 500 us and then returns true.
// A broken output ends the wait like a stop request.
bool wait_until(Context& c, std::optional<Micros> deadline) {
  while (!c.stop.load() && !c.out.broken()) {
    if (!deadline) {
      c.pace.sleep_for(kTick);
      continue;
    }
    const Micros left = *deadline - c.pace.now();
    if (left <= Micros{0}) return true;
    c.pace.sleep_for(std::min(left, kTick));
  }
  return false;
}

// Card numbers whose info call fails are skipped without a note, so with no cards it prints
// nothing and still succeeds; the text shows the addresses as unsigned hex, while the JSON has the
// signed values.
CommandResult run_list(CardDriver& driver, Output& out) {
  for (CardNo card = 0; card <= kHighestCardNo; ++card) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (driver.QL60258_info(card, &first, &second) != 0) continue;
    const auto a = static_cast<std::uint32_t>(first);
    const auto b = static_cast<std::uint32_t>(second);
    out.result("card " + std::to_string(card) + "  addresses " + hex(a, 4) + " " + hex(b, 4),
               Json().add("card", int{card}).add("addresses", std::vector<int>{first, second}));
  }
  return std::nullopt;
}

}  // namespace ql::io

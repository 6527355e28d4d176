// get, set, mode and debounce: the ports and points of the card.
#include "io_tool/commands.h"

namespace ql::io {

namespace {

std::string port_name(int port) {
  return "port " + std::to_string(port);
}

// Shared by get and set, so both give the same JSON shape for a point, labelled like IN 23 or OUT
// 23.
Json point_json(const std::string& label, Point point, int value) {
  return Json()
      .add("point", label)
      .add("port", point.port)
      .add("bit", point.bit)
      .add("value", value);
}

void show_mode(Context& c, int port, bool output) {
  c.out.result(port_name(port) + "=" + std::string(mode_name(output)),
               Json().add("port", port).add("mode", mode_name(output)));
}

void show_debounce(Context& c, int port, int code) {
  // JSON carries both the name and the raw code, so a code without a name still shows its number.
  c.out.result(port_name(port) + "=" + debounce_name(code),
               Json().add("port", port).add("debounce", debounce_name(code)).add("code", code));
}

void show_port(Context& c, int port, int value) {
  // Plain text shows the value as two hex digits, e.g. 15 as 0x0F; JSON keeps it decimal.
  c.out.result(port_name(port) + "=" + hex(static_cast<std::uint32_t>(value), 2),
               Json().add("port", port).add("value", value));
}

CommandResult assign(Context& c, const Assignment& a) {
  using Kind = Assignment::Kind;
  switch (a.kind) {
    case Kind::kPoint: {
      if (auto done = c.card.point_set(a.point.port, a.point.bit, a.value); !done) {
        return refused(done.error());
      }
      const std::string label = output_label(a.point);
      c.out.result(label + "=" + std::to_string(a.value), point_json(label, a.point, a.value));
      return std::nullopt;
    }
    case Kind::kPort:
      if (auto done = c.card.port_set(a.point.port, a.value); !done) return refused(done.error());
      show_port(c, a.point.port, a.value);
      return std::nullopt;
    case Kind::kAll:
      // Ports are written and shown one at a time; a refusal stops here, leaving the earlier ports
      // already set.
      for (int port = 0; port < kPortCount; ++port) {
        // Any nonzero value drives every bit of every port high.
        const int value = a.value != 0 ? 0xFF : 0x00;
        if (auto done = c.card.port_set(port, value); !done) return refused(done.error());
        show_port(c, port, value);
      }
      return std::nullopt;
    case Kind::kMode: {
      // Only this port's bit changes: the others keep the mode the card holds.
      const Answer<int> word = c.card.config_read();
      if (!word) return refused(word.error());
      // One config bit per port, set for output: e.g. port 2 to out with the word at 0x01 writes
      // 0x05.
      const int bit = 1 << a.point.port;
      const int changed = a.value != 0 ? (*word | bit) : (*word & ~bit);
      if (auto done = c.card.config_set(changed); !done) return refused(done.error());
      show_mode(c, a.point.port, a.value != 0);
      return std::nullopt;
    }
    case Kind::kDebounce:
      if (auto done = c.card.debounce_set(a.point.port, a.value); !done) {
        return refused(done.error());
      }
      show_debounce(c, a.point.port, a.value);
      return std::nullopt;
  }
  // A kind outside the enumerators writes nothing and succeeds.
  return std::nullopt;
}

}  // namespace

CommandResult run_get(Context& c, const GetRequest& request) {
  std::vector<Reading> readings = request.readings;
  if (readings.empty()) {
    // Nothing asked means every port read whole; the bit of a whole-port reading is ignored.
    for (int port = 0; port < kPortCount; ++port) readings.push_back({true, Point{port, 0}});
  }
  // Readings go in the order given; the first refusal ends the command, keeping the lines already
  // written.
  for (const Reading& reading : readings) {
    if (reading.whole_port) {
      const Answer<int> value = c.card.port_read(reading.point.port);
      if (!value) return refused(value.error());
      show_port(c, reading.point.port, *value);
      continue;
    }
    const Answer<int> state = c.card.point_read(reading.point.port, reading.point.bit);
    if (!state) return refused(state.error());
    const std::string label = input_label(reading.point);
    c.out.result(label + "=" + std::to_string(*state), point_json(label, reading.point, *state));
  }
  return std::nullopt;
}

CommandResult run_set(Context& c, const SetRequest& request) {
  for (const Assignment& assignment : request.assignments) {
    // Assignments run in order and the first refusal stops the rest, leaving earlier writes on the
    // card.
    if (auto error = assign(c, assignment)) return error;
  }
  return std::nullopt;
}

CommandResult run_show_modes(Context& c) {
  const Answer<int> word = c.card.config_read();
  if (!word) return refused(word.error());
  // Bit p of the config word is port p's mode, set meaning output.
  for (int port = 0; port < kPortCount; ++port) show_mode(c, port, (*word >> port & 1) != 0);
  return std::nullopt;
}

CommandResult run_show_debounce(Context& c) {
  for (int port = 0; port < kPortCount; ++port) {
    // Each port's code is read separately, so a refusal can come after some ports are already
    // shown.
    const Answer<int> code = c.card.debounce_read(port);
    if (!code) return refused(code.error());
    show_debounce(c, port, *code);
  }
  return std::nullopt;
}

}  // namespace ql::io

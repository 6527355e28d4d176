// What a command line asks the io tool to do: one command with its values, already checked
// against their ranges, for the card the global options choose.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/card_driver.h"
#include "io_tool/value_text.h"
#include "launch/driver_options.h"

namespace ql::io {

// list: the cards that answer the probe, with their addresses.
struct ListRequest {};

// get: input states of points and whole ports, in the order given; nothing given: every port.
struct Reading {
  bool whole_port = false;
  Point point;  // with whole_port, only its port counts
};
struct GetRequest {
  std::vector<Reading> readings;
};

// set, mode, debounce: writes in the order given.
struct Assignment {
  enum class Kind {
    kPoint,     // OUT pb = 0|1
    kPort,      // port p = 0..255
    kAll,       // every port = 0x00 or 0xFF
    kMode,      // port p = in|out
    kDebounce,  // port p = debounce code
  };
  Kind kind = Kind::kPoint;
  Point point;    // kPoint; kPort, kMode, kDebounce use its port
  int value = 0;  // 0|1, the port value, 1 for out, the debounce code
};
struct SetRequest {
  std::vector<Assignment> assignments;
};

// mode / debounce without assignments: what each port holds.
struct ShowModesRequest {};
struct ShowDebounceRequest {};

// pulse: the point's output turned over for `width`, then back.
struct PulseRequest {
  Point point;
  std::chrono::milliseconds width{0};
};

enum class Edges { kBoth, kRising, kFalling };

// watch: input changes of the points (none given: all 48), for `duration` or until stopped.
struct WatchRequest {
  std::vector<Point> points;
  std::optional<std::chrono::microseconds> duration;
  Edges edges = Edges::kBoth;
};

// irq count: the card's interrupts for `duration` or until stopped.
struct IrqCountRequest {
  bool dio = true;
  bool tc = true;
  std::optional<std::chrono::microseconds> duration;
};

// irq mask / irq polarity: written when given, else shown.
struct IrqMaskRequest {
  std::optional<int> dio;
  std::optional<int> tc;
};
struct IrqPolarityRequest {
  std::optional<int> polarity;
};

// timer set|start|stop|clear|read.
struct TimerRequest {
  enum class Action { kSet, kStart, kStop, kClear, kRead };
  Action action = Action::kRead;
  std::optional<TcRegister> reg;  // set and read: one register; none: the time constant / all
  std::uint32_t value = 0;        // set
};

// status: every setting and status word of the card.
struct StatusRequest {};

using Command = std::variant<ListRequest, GetRequest, SetRequest, ShowModesRequest,
                             ShowDebounceRequest, PulseRequest, WatchRequest, IrqCountRequest,
                             IrqMaskRequest, IrqPolarityRequest, TimerRequest, StatusRequest>;

struct Invocation {
  launch::DriverOptions driver;
  std::optional<CardNo> card;  // none: the highest card that answers the probe
  bool json = false;
  Command command;
};

}  // namespace ql::io

/*
 * Turns the io tool's arguments into an Invocation, or into an EarlyExit that carries help, the
 * version or a usage error. parse_command_line walks the arguments once: it lets the driver's
 * options be taken first, catches --json, --help, --version and --card wherever they stand, and
 * collects every other argument as a word. The first word names the command, and irq and timer
 * take the next word as their action. Each command's parser then reads the remaining words, most
 * through each_argument with a lambda that tries the options in turn and falls back to a point or
 * value. A parser's failure text is prefixed with the command and turned into a usage error that
 * points to that command's help.
 */
#include "io_tool/command_line.h"

#include <cctype>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "base/program_name.h"
#include "io_tool/help_text.h"
#include "launch/driver_arguments.h"

namespace ql::io {

namespace {

using Arguments = std::vector<std::string>;
using Parsed = Result<Command, std::string>;

// 3,600,000 ms is one hour, the widest pulse --width accepts.
constexpr std::uint64_t kLongestPulseMs = 3'600'000;

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The comparison ignores case, so "In" and "OUT" count too; going through unsigned char keeps
// tolower defined for bytes above 127.
bool is_point_word(std::string_view word) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "in" || lower == "out";
}

// "IN", "23=1" -> "IN 23=1": a point written as two words is one argument.
Arguments joined_points(const Arguments& arguments) {
  Arguments joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Whatever follows IN or OUT is joined to it, even an option ("OUT --width" becomes one
    // argument); a trailing IN with nothing after it stays alone, so point_of reports it.
    if (is_point_word(arguments[i]) && i + 1 < arguments.size()) {
      joined.push_back(arguments[i] + " " + arguments[i + 1]);
      ++i;
    } else {
      joined.push_back(arguments[i]);
    }
  }
  return joined;
}

// "P=VALUE" split at its last '='.
std::optional<std::pair<std::string_view, std::string_view>> assignment_parts(
    std::string_view text) {
  // Splitting at the last '=' turns "a=b=c" into "a=b" and "c"; a trailing '=' leaves the value
  // text empty.
  const auto equals = text.rfind('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::make_pair(text.substr(0, equals), text.substr(equals + 1));
}

const std::string kPointForms = "(IN 23, 23 or 2.3: port 0 to 5, bit 0 to 7)";

Result<Point, std::string> point_of(std::string_view text) {
  const auto point = parse_point(text);
  if (!point) return Failure{quoted(text) + " is not a point " + kPointForms};
  return *point;
}

Result<int, std::string> port_of(std::string_view text) {
  const auto port = parse_port(text);
  if (!port) return Failure{quoted(text) + " is not a port from 0 to 5"};
  return *port;
}

Result<std::chrono::microseconds, std::string> seconds_of(std::string_view option,
                                                          std::string_view text) {
  const auto span = parse_seconds(text);
  if (!span) {
    return Failure{std::string(option) + ": " + quoted(text) +
                   " is not a time in seconds (such as 10 or 0.5, at most a year)"};
  }
  return *span;
}

// A lone "-" also counts as an option here.
std::string not_an_argument(const std::string& argument) {
  if (argument.starts_with("-")) return "unknown option " + quoted(argument);
  return "unexpected argument " + quoted(argument);
}

// Reads an option with a value at arguments[i] into `value`: true when it was that option. A
// missing value is a failure.
Result<bool, std::string> option(std::string_view name, const Arguments& arguments, std::size_t& i,
                                 std::string& value) {
  // launch::option_value reports through missing that the name was given without its value; only
  // then is this a failure rather than "not this option".
  bool missing = false;
  if (auto given = launch::option_value(name, arguments, i, missing)) {
    value = std::move(*given);
    return true;
  }
  if (missing) return Failure{std::string(name) + " needs a value"};
  return false;
}

// Reads each argument with `read`, which returns whether it took it; else the argument is an
// error.
template <typename Read>
std::optional<std::string> each_argument(const Arguments& arguments, Read read) {
  // read gets i by reference, so an option that takes the next argument as its value can move i
  // past it. The loop stops at the first failure, or at the first argument read did not take;
  // nullopt means every argument was taken.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const Result<bool, std::string> taken = read(i);
    if (!taken) return taken.error();
    if (!*taken) return not_an_argument(arguments[i]);
  }
  return std::nullopt;
}

// Reads an option whose value is one of `names` at arguments[i]: true, with `index` set to the
// value's place in `names`, when it was that option.
Result<bool, std::string> choice_option(std::string_view name, const Arguments& arguments,
                                        std::size_t& i,
                                        std::initializer_list<std::string_view> names,
                                        std::size_t& index) {
  std::string value;
  auto given = option(name, arguments, i, value);
  // A failure, or an argument that is not this option, is passed back unchanged.
  if (!given || !*given) return given;
  std::string listed;
  index = 0;
  for (std::string_view candidate : names) {
    if (candidate == value) return true;
    // The list is built only while no name has matched, so the message names them all: for both,
    // rising, falling the steps give "both", then ", rising", then " or falling". On failure index
    // is left at names.size().
    listed += (listed.empty()              ? ""
               : index + 1 == names.size() ? " or "
                                           : ", ") +
              std::string(candidate);
    ++index;
  }
  return Failure{std::string(name) + ": " + quoted(value) + " is not " + listed};
}

// Reads --for SECONDS at arguments[i]: true when it was that option.
Result<bool, std::string> duration_option(const Arguments& arguments, std::size_t& i,
                                          std::optional<std::chrono::microseconds>& duration) {
  std::string value;
  auto given = option("--for", arguments, i, value);
  if (!given || !*given) return given;
  // duration is set only when the seconds parse; a bad value leaves it as it was.
  auto span = seconds_of("--for", value);
  if (!span) return Failure{span.error()};
  duration = *span;
  return true;
}

Parsed no_arguments(const Arguments& arguments, Command command) {
  // Only the first extra argument is named in the error.
  if (!arguments.empty()) return Failure{not_an_argument(arguments.front())};
  return command;
}

Parsed parse_get(const Arguments& given) {
  const Arguments arguments = joined_points(given);
  GetRequest request;
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    std::string value;
    auto port_option = option("--port", arguments, i, value);
    if (!port_option) return Failure{port_option.error()};
    if (*port_option) {
      auto port = port_of(value);
      if (!port) return Failure{"--port: " + port.error()};
      // A whole-port reading is tagged true and its bit is given as 0; a single point is tagged
      // false.
      request.readings.push_back({true, Point{*port, 0}});
      return true;
    }
    // Other "--" options are left untaken, so each_argument reports them as unknown; a single-dash
    // word goes on to point_of and fails as a point.
    if (arguments[i].starts_with("--")) return false;
    auto point = point_of(arguments[i]);
    if (!point) return Failure{point.error()};
    request.readings.push_back({false, *point});
    return true;
  });
  if (error) return Failure{*error};
  return Command{request};
}

// "P=VALUE" of --port, --mode and --debounce (`option`), or of the mode and debounce commands
// (no option).
Result<Assignment, std::string> port_assignment(std::string_view option, std::string_view text,
                                                Assignment::Kind kind) {
  const std::string prefix = option.empty() ? "" : std::string(option) + ": ";
  const auto parts = assignment_parts(text);
  if (!parts) return Failure{prefix + quoted(text) + " is not of the form P=VALUE"};
  auto port = port_of(parts->first);
  if (!port) return Failure{prefix + port.error()};
  std::optional<int> value;
  std::string expected;
  switch (kind) {
    case Assignment::Kind::kPort:
      // parse_number gets 255 as its limit, the largest value a port can hold.
      if (const auto number = parse_number(parts->second, 255)) value = static_cast<int>(*number);
      expected = "a port value from 0 to 255 (0xFF)";
      break;
    case Assignment::Kind::kMode:
      // out becomes 1 and in becomes 0.
      if (const auto output = parse_output_mode(parts->second)) value = *output ? 1 : 0;
      expected = "in or out";
      break;
    // Every kind besides kPort and kMode lands here; parse_debounce yields the setting's code
    // itself.
    default:
      value = parse_debounce(parts->second);
      expected = "none, 100hz, 200hz or 1khz";
      break;
  }
  if (!value) return Failure{prefix + quoted(parts->second) + " is not " + expected};
  return Assignment{kind, Point{*port, 0}, *value};
}

Result<int, std::string> bit_value(std::string_view what, std::string_view text) {
  // A limit of 1 leaves only 0 and 1.
  const auto value = parse_number(text, 1);
  if (!value) return Failure{std::string(what) + ": " + quoted(text) + " is not 0 or 1"};
  return static_cast<int>(*value);
}

Parsed parse_set(const Arguments& given) {
  const Arguments arguments = joined_points(given);
  SetRequest request;
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    using Kind = Assignment::Kind;
    // The three options are tried in this order; the first that matches takes the argument, and a
    // missing value stops the whole parse.
    for (const auto& [name, kind] :
         {std::pair{"--port", Kind::kPort}, std::pair{"--mode", Kind::kMode},
          std::pair{"--debounce", Kind::kDebounce}}) {
      std::string value;
      auto given_option = option(name, arguments, i, value);
      if (!given_option) return Failure{given_option.error()};
      if (!*given_option) continue;
      auto assignment = port_assignment(name, value, kind);
      if (!assignment) return Failure{assignment.error()};
      request.assignments.push_back(*assignment);
      return true;
    }
    std::string value;
    auto all = option("--all", arguments, i, value);
    if (!all) return Failure{all.error()};
    if (*all) {
      auto level = bit_value("--all", value);
      if (!level) return Failure{level.error()};
      // --all names no point, so it carries a default Point.
      request.assignments.push_back({Kind::kAll, Point{}, *level});
      return true;
    }
    if (arguments[i].starts_with("--")) return false;
    const auto parts = assignment_parts(arguments[i]);
    if (!parts) {
      return Failure{quoted(arguments[i]) + " is not of the form POINT=0|1, as in OUT 30=1"};
    }
    auto point = point_of(parts->first);
    if (!point) return Failure{point.error()};
    // The error names the point by its output_label instead of by the text the user wrote.
    auto level = bit_value(output_label(*point), parts->second);
    if (!level) return Failure{level.error()};
    request.assignments.push_back({Kind::kPoint, *point, *level});
    return true;
  });
  if (error) return Failure{*error};
  // Unlike mode and debounce, set with nothing to write is an error rather than a display.
  if (request.assignments.empty()) {
    return Failure{
        "set needs what to write: POINT=0|1, --port P=VALUE, --all=0|1, --mode "
        "P=in|out or --debounce P=SETTING"};
  }
  return Command{request};
}

// mode and debounce: assignments P=VALUE, or none to show.
Parsed parse_port_settings(const Arguments& arguments, Assignment::Kind kind, Command show) {
  SetRequest request;
  for (const std::string& argument : arguments) {
    // These commands have no options, so any dash word is refused before it is read as P=VALUE.
    if (argument.starts_with("-")) return Failure{not_an_argument(argument)};
    auto assignment = port_assignment("", argument, kind);
    if (!assignment) return Failure{assignment.error()};
    request.assignments.push_back(*assignment);
  }
  // With no assignments the show command passed in is returned.
  if (request.assignments.empty()) return show;
  return Command{request};
}

Parsed parse_pulse(const Arguments& given) {
  const Arguments arguments = joined_points(given);
  std::optional<Point> point;
  std::optional<std::chrono::milliseconds> width;
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    std::string value;
    auto width_option = option("--width", arguments, i, value);
    if (!width_option) return Failure{width_option.error()};
    if (*width_option) {
      const auto ms = parse_number(value, kLongestPulseMs);
      // The parse accepts 0, but a pulse of zero width is refused here, leaving 1 to
      // kLongestPulseMs.
      if (!ms || *ms == 0) {
        return Failure{"--width: " + quoted(value) + " is not a width from 1 to " +
                       std::to_string(kLongestPulseMs) + " milliseconds"};
      }
      width = std::chrono::milliseconds{static_cast<std::int64_t>(*ms)};
      return true;
    }
    // Only one point is kept: a second positional word is left untaken and reported as unexpected.
    if (arguments[i].starts_with("--") || point) return false;
    auto parsed = point_of(arguments[i]);
    if (!parsed) return Failure{parsed.error()};
    point = *parsed;
    return true;
  });
  if (error) return Failure{*error};
  if (!point) return Failure{"pulse needs the point to pulse, as in OUT 30"};
  if (!width) return Failure{"pulse needs --width MS, the pulse's width in milliseconds"};
  return Command{PulseRequest{*point, *width}};
}

Parsed parse_watch(const Arguments& given) {
  const Arguments arguments = joined_points(given);
  WatchRequest request;
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    auto duration = duration_option(arguments, i, request.duration);
    // A failure, or an argument that was --for, ends this argument's reading.
    if (!duration || *duration) return duration;
    std::size_t edges = 0;  // in the order of Edges
    auto edges_option =
        choice_option("--edges", arguments, i, {"both", "rising", "falling"}, edges);
    if (!edges_option) return edges_option;
    if (*edges_option) {
      request.edges = static_cast<Edges>(edges);
      return true;
    }
    if (arguments[i].starts_with("--")) return false;
    auto point = point_of(arguments[i]);
    if (!point) return Failure{point.error()};
    request.points.push_back(*point);
    return true;
  });
  if (error) return Failure{*error};
  return Command{request};
}

Parsed parse_irq_count(const Arguments& arguments) {
  IrqCountRequest request;
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    auto duration = duration_option(arguments, i, request.duration);
    if (!duration || *duration) return duration;
    std::size_t source = 0;
    auto source_option = choice_option("--source", arguments, i, {"dio", "tc"}, source);
    // Any argument that is neither --for nor --source is left untaken and reported.
    if (!source_option || !*source_option) return source_option;
    // Each --source sets both flags, so the last one given wins and only one source is counted;
    // without --source the flags keep the request's defaults.
    request.dio = source == 0;
    request.tc = source == 1;
    return true;
  });
  if (error) return Failure{*error};
  return Command{request};
}

Parsed parse_irq_mask(const Arguments& arguments) {
  IrqMaskRequest request;
  for (const std::string& argument : arguments) {
    const auto parts = assignment_parts(argument);
    // A dio mask takes 0 to 255 and tc takes 0 or 1; a key given twice keeps its last value.
    if (argument.starts_with("-") || !parts || (parts->first != "dio" && parts->first != "tc")) {
      return Failure{quoted(argument) + " is not dio=MASK or tc=0|1"};
    }
    const bool dio = parts->first == "dio";
    const auto mask = parse_number(parts->second, dio ? 255 : 1);
    if (!mask) {
      return Failure{std::string(parts->first) + ": " + quoted(parts->second) + " is not " +
                     (dio ? "a mask from 0 to 255 (0xFF)" : "0 or 1")};
    }
    (dio ? request.dio : request.tc) = static_cast<int>(*mask);
  }
  return Command{request};
}

Parsed parse_irq_polarity(const Arguments& arguments) {
  IrqPolarityRequest request;
  // At most one argument; with none the default-built request is returned.
  if (arguments.size() > 1) return Failure{not_an_argument(arguments[1])};
  if (arguments.empty()) return Command{request};
  const auto polarity = parse_number(arguments[0], 255);
  if (!polarity) return Failure{quoted(arguments[0]) + " is not a polarity from 0 to 255 (0xFF)"};
  request.polarity = static_cast<int>(*polarity);
  return Command{request};
}

Parsed parse_timer(std::string_view action, const Arguments& arguments) {
  using Action = TimerRequest::Action;
  TimerRequest request;
  std::optional<std::uint32_t> value;
  // Only set and read take --register; for the other actions it is left untaken and reported as
  // unknown.
  const bool takes_register = action == "set" || action == "read";
  const auto error = each_argument(arguments, [&](std::size_t& i) -> Result<bool, std::string> {
    if (takes_register) {
      std::size_t reg = 0;  // the register's index
      auto register_option =
          choice_option("--register", arguments, i, {"control", "preload", "timer"}, reg);
      if (!register_option) return register_option;
      if (*register_option) {
        request.reg = static_cast<TcRegister>(reg);
        return true;
      }
    }
    // Only set takes a number, and only one: a second number, or any number for another action, is
    // an unexpected argument.
    if (action != "set" || value || arguments[i].starts_with("--")) return false;
    const auto number = parse_number(arguments[i], 0xFFFF'FFFF);
    if (!number) {
      return Failure{quoted(arguments[i]) + " is not a time constant from 0 to 4294967295"};
    }
    value = static_cast<std::uint32_t>(*number);
    return true;
  });
  if (error) return Failure{*error};
  if (action == "set") {
    if (!value) return Failure{"timer set needs N, the time constant (0 to 4294967295)"};
    // The control register takes only 0 or 1, while preload and timer take the full 32-bit range.
    if (request.reg == kTcControl && *value > 1) {
      return Failure{"timer set --register control takes 1 (run) or 0 (stop)"};
    }
    request.action = Action::kSet;
    request.value = *value;
  } else if (action == "start") {
    request.action = Action::kStart;
  } else if (action == "stop") {
    request.action = Action::kStop;
  } else if (action == "clear") {
    request.action = Action::kClear;
  } else {
    // parse_command_line has already limited the action through known_action, so what is left here
    // is read.
    request.action = Action::kRead;
  }
  return Command{request};
}

// The message goes through diagnostic, followed by a hint to the tool's --help, or to the
// command's when one is named, and the exit code is kExitUsage.
Failure<launch::EarlyExit> usage_error(const std::string& message, const std::string& command) {
  const std::string name(kIoToolProgramName);
  const std::string hint = command.empty()
                               ? "Run " + name + " --help for the commands and options."
                               : "Run " + name + " " + command + " --help for its arguments.";
  return Failure{
      launch::EarlyExit{diagnostic(kIoToolProgramName, message) + "\n" + hint + "\n", kExitUsage}};
}

bool is_two_word(std::string_view command) {
  return command == "irq" || command == "timer";
}

// For any command but irq, the timer's actions are the ones checked.
bool known_action(std::string_view command, std::string_view action) {
  if (command == "irq") return action == "count" || action == "mask" || action == "polarity";
  return action == "set" || action == "start" || action == "stop" || action == "clear" ||
         action == "read";
}

Parsed parse_command(const std::string& command, const std::string& action,
                     const Arguments& arguments) {
  using Kind = Assignment::Kind;
  if (command == "list") return no_arguments(arguments, ListRequest{});
  if (command == "status") return no_arguments(arguments, StatusRequest{});
  if (command == "get") return parse_get(arguments);
  if (command == "set") return parse_set(arguments);
  if (command == "mode") return parse_port_settings(arguments, Kind::kMode, ShowModesRequest{});
  if (command == "debounce") {
    return parse_port_settings(arguments, Kind::kDebounce, ShowDebounceRequest{});
  }
  if (command == "pulse") return parse_pulse(arguments);
  if (command == "watch") return parse_watch(arguments);
  if (command == "irq") {
    if (action == "count") return parse_irq_count(arguments);
    if (action == "mask") return parse_irq_mask(arguments);
    // known_action leaves polarity as the only irq action that reaches this point.
    return parse_irq_polarity(arguments);
  }
  return parse_timer(action, arguments);
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  launch::DriverArguments driver(launch::DriverArguments::SimState::kKept);
  Invocation invocation;
  Arguments words;
  // A value of 0 means --help came before any command word.
  std::optional<std::size_t> help_at;  // how many words came before --help
  // Index 0 is the program's name and is skipped.
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    // The driver's own options get the first chance at each argument, so they are recognised
    // anywhere on the line, ahead of the tool's.
    const auto taken = driver.take(arguments, index);
    if (!taken) return usage_error(taken.error(), "");
    if (*taken == launch::DriverArguments::Take::kTaken) continue;

    const std::string& argument = arguments[index];
    if (argument == "--json") {
      invocation.json = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      if (!help_at) help_at = words.size();
      continue;
    }
    if (argument == "--version" || argument == "-v") {
      // --version exits at once, before any later argument is checked.
      return Failure{launch::EarlyExit{version_text(), kExitDone}};
    }
    bool missing = false;
    if (auto card = launch::option_value("--card", arguments, index, missing)) {
      // Like every number of the tool, the card number may be written in hexadecimal.
      const auto number = parse_number(*card, kHighestCardNo);
      if (!number) {
        return usage_error("--card: " + quoted(*card) + " is not a card number from 0 to " +
                               std::to_string(kHighestCardNo),
                           "");
      }
      invocation.card = static_cast<CardNo>(*number);
      continue;
    }
    if (missing) return usage_error("--card needs a card number", "");
    words.push_back(argument);
  }

  // --help ahead of every command word shows the tool's help even when a command follows: for
  // "--help get" help_at is 0.
  if (words.empty() || help_at == std::size_t{0}) {
    if (help_at) return Failure{launch::EarlyExit{tool_help(), kExitDone}};
    return usage_error("no command given", "");
  }
  std::string command = words[0];
  Arguments rest(words.begin() + 1, words.end());
  if (command == "help") {
    if (rest.empty()) return Failure{launch::EarlyExit{tool_help(), kExitDone}};
    command = rest[0];
    // As after the command: irq's actions have a help each, timer's share one.
    if (is_two_word(command) && rest.size() > 1) {
      if (!known_action(command, rest[1])) {
        return usage_error(quoted(command + " " + rest[1]) + " is not a command", "");
      }
      if (command == "irq") command += " " + rest[1];
    }
    if (auto help = command_help(command)) return Failure{launch::EarlyExit{*help, kExitDone}};
    return usage_error(quoted(command) + " is not a command", "");
  }
  // command_help doubles as the list of known commands.
  if (!command_help(command)) {
    if (command.starts_with("-")) return usage_error(not_an_argument(command), "");
    return usage_error(quoted(command) + " is not a command", "");
  }
  std::string action;
  if (is_two_word(command)) {
    if (!rest.empty() && known_action(command, rest[0])) {
      action = rest[0];
      rest.erase(rest.begin());
    } else if (!help_at) {
      return usage_error(command == "irq" ? "irq needs count, mask or polarity"
                                          : "timer needs set, start, stop, clear or read",
                         command);
    }
  }
  const std::string named = command == "irq" && !action.empty() ? command + " " + action : command;
  // Help is shown once the command is known and before its arguments are parsed, so the arguments
  // around --help are never checked.
  if (help_at) return Failure{launch::EarlyExit{*command_help(named), kExitDone}};

  const std::string full = action.empty() ? command : command + " " + action;
  Parsed parsed = parse_command(command, action, rest);
  // The failure text is prefixed with the full command, as in "timer set: ...", and the hint
  // points to that command's help.
  if (!parsed) return usage_error(full + ": " + parsed.error(), named);
  invocation.command = std::move(parsed).value();

  // The driver options are finished only after the command has parsed, so a command error is
  // reported before any driver option error.
  auto driver_options = driver.finish();
  if (!driver_options) return usage_error(driver_options.error(), "");
  invocation.driver = std::move(driver_options).value();
  return invocation;
}

}  // namespace ql::io

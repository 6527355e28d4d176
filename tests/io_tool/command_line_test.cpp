// The io tool's command line: the commands and their arguments, the global options wherever they
// stand, help and version, and usage errors with exit status 2.
#include "io_tool/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "io_tool/help_text.h"
#include "tests/support/row_names.h"

namespace ql::io {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

// The parser is handed a full argument vector, so the program name goes in front as argument zero.
ParsedCommandLine parse(Lines arguments) {
  arguments.insert(arguments.begin(), "ql60258-io");
  return parse_command_line(arguments);
}

// The request the command line makes (a copy: the parse is often a temporary).
template <typename Request>
Request request_of(const ParsedCommandLine& parsed) {
  // A failed parse streams its error text into the failure message.
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().text);
  // Returning a default Request lets the test go on without reading a value that is not there.
  if (!parsed) return Request{};
  EXPECT_TRUE(std::holds_alternative<Request>(parsed->command));
  if (!std::holds_alternative<Request>(parsed->command)) return Request{};
  return std::get<Request>(parsed->command);
}

// The three command lines differ in where the options stand and how they are spelt: --card 2,
// --card=2 and --card 0x02 in hex, and IN 23 against 2.3 for port 2 bit 3. All three must parse
// alike.
TEST(IoCommandLine, GlobalOptionsStandBeforeOrAfterTheCommand) {
  const ParsedCommandLine before =
      parse({"--card", "2", "--json", "--simulate=2", "get", "IN", "23"});
  const ParsedCommandLine after = parse({"get", "IN", "23", "--simulate=2", "--card=2", "--json"});
  const ParsedCommandLine hex = parse({"--json", "get", "--card", "0x02", "2.3", "--simulate=2"});
  for (const ParsedCommandLine* parsed : {&before, &after, &hex}) {
    ASSERT_TRUE(parsed->ok()) << parsed->error().text;
    EXPECT_EQ((*parsed)->card, 2);
    EXPECT_TRUE((*parsed)->json);
    EXPECT_TRUE((*parsed)->driver.simulate);
    const auto get = request_of<GetRequest>(*parsed);
    ASSERT_EQ(get.readings.size(), 1u);
    EXPECT_EQ(get.readings[0].point, (Point{2, 3}));
  }
}

TEST(IoCommandLine, SimulatedCardsKeepTheirStateInTheDefaultPlaceOrTheFileGiven) {
  // --simulate alone keeps the state in a default place, with no file named and no reset.
  const ParsedCommandLine plain = parse({"--simulate", "status"});
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(plain->driver.sim_state.has_value());
  EXPECT_EQ(plain->driver.sim_state->file, std::nullopt);
  EXPECT_FALSE(plain->driver.sim_state->reset);

  // --sim-state and --sim-reset may stand after the command.
  const ParsedCommandLine given =
      parse({"status", "--simulate", "--sim-state", "s.txt", "--sim-reset"});
  ASSERT_TRUE(given.ok());
  ASSERT_TRUE(given->driver.sim_state.has_value());
  EXPECT_EQ(given->driver.sim_state->file, "s.txt");
  EXPECT_TRUE(given->driver.sim_state->reset);

  // Without --simulate there is no simulated state at all.
  const ParsedCommandLine vendor = parse({"status"});
  ASSERT_TRUE(vendor.ok());
  EXPECT_FALSE(vendor->driver.sim_state.has_value());
}

TEST(IoCommandLine, GetReadsPointsAndPortsInTheirOrder) {
  // Readings keep their command-line order: OUT 57 is point {5, 7}, --port 2 and --port=0 are
  // whole ports, and 1.4 is a point.
  const auto get =
      request_of<GetRequest>(parse({"get", "OUT", "57", "--port", "2", "1.4", "--port=0"}));
  ASSERT_EQ(get.readings.size(), 4u);
  EXPECT_FALSE(get.readings[0].whole_port);
  EXPECT_EQ(get.readings[0].point, (Point{5, 7}));
  EXPECT_TRUE(get.readings[1].whole_port);
  EXPECT_EQ(get.readings[1].point.port, 2);
  EXPECT_EQ(get.readings[2].point, (Point{1, 4}));
  EXPECT_EQ(get.readings[3].point.port, 0);
  // get with no arguments is accepted and holds no readings.
  EXPECT_TRUE(request_of<GetRequest>(parse({"get"})).readings.empty());
}

TEST(IoCommandLine, SetTakesEveryKindOfAssignmentInItsOrder) {
  using Kind = Assignment::Kind;
  // Seven assignments of five kinds in one command. The bare 30=1 is OUT 30, out is mode value 1,
  // 1khz is debounce code 3, --all takes its value from the next argument, and OUT 31=1 may be a
  // single argument.
  const auto plain =
      request_of<SetRequest>(parse({"set", "OUT", "30=1", "--mode", "3=out", "--port=4=0xF0",
                                    "--debounce", "0=1khz", "2.7=0", "--all", "1", "OUT 31=1"}));
  ASSERT_EQ(plain.assignments.size(), 7u);
  // The port is checked for every kind but kAll, and the bit only for kPoint, since only points
  // name a bit.
  const auto expect = [&](std::size_t i, Kind kind, int port, int bit, int value) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plain.assignments[i].kind, kind);
    if (kind != Kind::kAll) {
      EXPECT_EQ(plain.assignments[i].point.port, port);
    }
    if (kind == Kind::kPoint) {
      EXPECT_EQ(plain.assignments[i].point.bit, bit);
    }
    EXPECT_EQ(plain.assignments[i].value, value);
  };
  expect(0, Kind::kPoint, 3, 0, 1);
  expect(1, Kind::kMode, 3, 0, 1);
  expect(2, Kind::kPort, 4, 0, 0xF0);
  expect(3, Kind::kDebounce, 0, 0, 3);
  expect(4, Kind::kPoint, 2, 7, 0);
  expect(5, Kind::kAll, 0, 0, 1);
  expect(6, Kind::kPoint, 3, 1, 1);
}

// The same word shows settings when given no assignments and sets them when given some.
TEST(IoCommandLine, ModeAndDebounceShowWithoutAssignmentsAndSetWithThem) {
  request_of<ShowModesRequest>(parse({"mode"}));
  request_of<ShowDebounceRequest>(parse({"debounce"}));
  // Uppercase IN is accepted as in, whose mode value is 0.
  const auto mode = request_of<SetRequest>(parse({"mode", "3=out", "0=IN"}));
  ASSERT_EQ(mode.assignments.size(), 2u);
  EXPECT_EQ(mode.assignments[1].kind, Assignment::Kind::kMode);
  EXPECT_EQ(mode.assignments[1].value, 0);
  const auto debounce = request_of<SetRequest>(parse({"debounce", "5=200hz"}));
  ASSERT_EQ(debounce.assignments.size(), 1u);
  EXPECT_EQ(debounce.assignments[0].kind, Assignment::Kind::kDebounce);
  EXPECT_EQ(debounce.assignments[0].point.port, 5);
  // 200hz is debounce code 2.
  EXPECT_EQ(debounce.assignments[0].value, 2);
}

TEST(IoCommandLine, PulseWatchIrqAndTimerReadTheirOptions) {
  // --width is in milliseconds.
  const auto pulse = request_of<PulseRequest>(parse({"pulse", "--width", "250", "OUT", "41"}));
  EXPECT_EQ(pulse.point, (Point{4, 1}));
  EXPECT_EQ(pulse.width, std::chrono::milliseconds{250});

  // --for takes seconds with a fraction, so 2.5 becomes 2500 ms.
  const auto watch = request_of<WatchRequest>(
      parse({"watch", "IN", "00", "0.1", "--for", "2.5", "--edges=falling"}));
  EXPECT_EQ(watch.points, (std::vector<Point>{{0, 0}, {0, 1}}));
  EXPECT_EQ(watch.duration, std::chrono::milliseconds{2500});
  EXPECT_EQ(watch.edges, Edges::kFalling);
  // With no points, no --for and no --edges, watch has no points, no time limit and both edges.
  const auto forever = request_of<WatchRequest>(parse({"watch"}));
  EXPECT_TRUE(forever.points.empty());
  EXPECT_EQ(forever.duration, std::nullopt);
  EXPECT_EQ(forever.edges, Edges::kBoth);

  // --source tc leaves dio off; with no --source, both sources are counted.
  const auto count =
      request_of<IrqCountRequest>(parse({"irq", "count", "--source", "tc", "--for=10"}));
  EXPECT_FALSE(count.dio);
  EXPECT_TRUE(count.tc);
  EXPECT_EQ(count.duration, std::chrono::seconds{10});
  const auto both = request_of<IrqCountRequest>(parse({"irq", "count"}));
  EXPECT_TRUE(both.dio && both.tc);

  const auto mask = request_of<IrqMaskRequest>(parse({"irq", "mask", "dio=0x0F", "tc=1"}));
  EXPECT_EQ(mask.dio, 0x0F);
  EXPECT_EQ(mask.tc, 1);
  EXPECT_EQ(request_of<IrqPolarityRequest>(parse({"irq", "polarity", "255"})).polarity, 255);
  // The polarity value is optional; without it the request only shows the polarity.
  EXPECT_EQ(request_of<IrqPolarityRequest>(parse({"irq", "polarity"})).polarity, std::nullopt);

  // 0xFFFFFFFF is accepted as the largest time constant, and without --register the register stays
  // empty.
  const auto set = request_of<TimerRequest>(parse({"timer", "set", "0xFFFFFFFF"}));
  EXPECT_EQ(set.action, TimerRequest::Action::kSet);
  EXPECT_EQ(set.value, 0xFFFFFFFFu);
  EXPECT_EQ(set.reg, std::nullopt);
  // --register takes its name after a space or after an equals sign, as with --register=control
  // below.
  const auto load = request_of<TimerRequest>(parse({"timer", "set", "5", "--register", "timer"}));
  EXPECT_EQ(load.reg, kTcTimer);
  const auto read = request_of<TimerRequest>(parse({"timer", "read", "--register=control"}));
  EXPECT_EQ(read.action, TimerRequest::Action::kRead);
  EXPECT_EQ(read.reg, kTcControl);
  EXPECT_EQ(request_of<TimerRequest>(parse({"timer", "clear"})).action,
            TimerRequest::Action::kClear);
}

// A usage error case: says only has to appear somewhere in the message, so short fragments are
// enough.
struct UsageError {
  const char* name;
  Lines arguments;
  const char* says;
};

std::string row_label(const UsageError& row) {
  return test::row_name(row.name);
}
void PrintTo(const UsageError& row, std::ostream* out) {
  *out << row_label(row);
}

// Several rows test range edges. IN 68 names port 6, but ports run from 0 to 5. 4294967296 is one
// past 0xFFFFFFFF. --card=0x30 is 48 in hex, one past the last card. --all takes only 0 or 1, so
// 0xFF is refused even though a port accepts it.
const UsageError kUsageErrors[] = {
    {"no command", {"--json"}, "no command given"},
    {"unknown command", {"gett"}, "'gett' is not a command"},
    {"unknown option before the command", {"--bogus", "get"}, "unknown option '--bogus'"},
    {"unknown option of a command", {"get", "--bogus"}, "get: unknown option '--bogus'"},
    {"bad point", {"get", "IN", "68"}, "get: 'IN 68' is not a point"},
    {"bad port", {"get", "--port", "6"}, "--port: '6' is not a port from 0 to 5"},
    {"port without value", {"get", "--port"}, "--port needs a value"},
    {"set without assignment", {"set"}, "set needs what to write"},
    {"set without value", {"set", "OUT", "30"}, "is not of the form POINT=0|1"},
    {"set point to 2", {"set", "30=2"}, "OUT 30: '2' is not 0 or 1"},
    {"set port too large", {"set", "--port", "3=256"}, "is not a port value from 0 to 255"},
    {"set all to 0xFF", {"set", "--all=0xFF"}, "--all: '0xFF' is not 0 or 1"},
    {"bad mode", {"mode", "3=output"}, "'output' is not in or out"},
    {"bad debounce", {"debounce", "0=50hz"}, "'50hz' is not none, 100hz, 200hz or 1khz"},
    {"mode of port 6", {"mode", "6=out"}, "'6' is not a port from 0 to 5"},
    {"pulse without width", {"pulse", "OUT", "30"}, "pulse needs --width MS"},
    {"pulse without point", {"pulse", "--width", "5"}, "pulse needs the point"},
    {"pulse of zero width", {"pulse", "30", "--width", "0"}, "is not a width from 1 to 3600000"},
    {"pulse of two points", {"pulse", "30", "31", "--width", "5"}, "unexpected argument '31'"},
    {"watch for no time", {"watch", "--for", "0"}, "is not a time in seconds"},
    {"watch bad edges", {"watch", "--edges", "up"}, "'up' is not both, rising or falling"},
    {"irq without action", {"irq"}, "irq needs count, mask or polarity"},
    {"irq count bad source", {"irq", "count", "--source", "both"}, "'both' is not dio or tc"},
    {"irq mask too large", {"irq", "mask", "dio=256"}, "is not a mask from 0 to 255"},
    {"irq mask unknown", {"irq", "mask", "x=1"}, "'x=1' is not dio=MASK or tc=0|1"},
    {"irq polarity negative", {"irq", "polarity", "-1"}, "'-1' is not a polarity"},
    {"timer without action", {"timer"}, "timer needs set, start, stop, clear or read"},
    {"timer set without value", {"timer", "set"}, "timer set needs N"},
    {"timer set too large", {"timer", "set", "4294967296"}, "is not a time constant"},
    {"timer set negative", {"timer", "set", "-1"}, "'-1' is not a time constant"},
    {"timer control of 2", {"timer", "set", "2", "--register", "control"}, "takes 1 (run) or 0"},
    {"timer bad register", {"timer", "read", "--register", "count"}, "'count' is not control"},
    {"timer start with argument", {"timer", "start", "5"}, "unexpected argument '5'"},
    {"list with argument", {"list", "1"}, "unexpected argument '1'"},
    {"bad card", {"--card", "48", "status"}, "--card: '48' is not a card number from 0 to 47"},
    {"bad hex card", {"--card=0x30", "status"}, "--card: '0x30' is not a card number"},
    {"negative card", {"--card", "-1", "status"}, "--card: '-1' is not a card number"},
    {"card without number", {"status", "--card"}, "--card needs a card number"},
    {"sim state without simulate", {"--sim-state", "f", "status"}, "add --simulate"},
    {"sim reset without simulate", {"--sim-reset", "status"}, "--sim-reset works on simulated"},
    {"driver and simulate", {"--driver", "x.so", "--simulate", "list"}, "cannot be used together"},
    {"help of no command", {"help", "frob"}, "'frob' is not a command"},
    {"help of no timer action", {"help", "timer", "go"}, "'timer go' is not a command"},
    {"help of no irq action", {"help", "irq", "cnt"}, "'irq cnt' is not a command"},
};

class IoUsageError : public ::testing::TestWithParam<UsageError> {};

// Every usage error exits with kExitUsage, starts with the program's name and points to --help.
TEST_P(IoUsageError, ExitsWithTwoAndSaysWhy) {
  const ParsedCommandLine parsed = parse(GetParam().arguments);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().exit_code, kExitUsage);
  EXPECT_THAT(parsed.error().text, StartsWith("ql60258-io: "));
  EXPECT_THAT(parsed.error().text, HasSubstr(GetParam().says));
  EXPECT_THAT(parsed.error().text, HasSubstr("--help"));
}

INSTANTIATE_TEST_SUITE_P(IoCommandLine, IoUsageError, ::testing::ValuesIn(kUsageErrors),
                         test::RowLabel{});

// Help is returned through the error path with exit code 0. -h before get still gives the tool's
// help, because it stands before the command.
TEST(IoCommandLine, HelpBeforeTheCommandIsTheToolsAndAfterItTheCommands) {
  for (const Lines& arguments : {Lines{"--help"}, Lines{"-h", "get"}, Lines{"help"}}) {
    const ParsedCommandLine parsed = parse(arguments);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().exit_code, 0);
    EXPECT_EQ(parsed.error().text, tool_help());
  }
  // Each case holds the arguments and the text the help must start with.
  const struct {
    Lines arguments;
    const char* usage;
  } commands[] = {
      {{"get", "--help"}, "Usage: ql60258-io [OPTIONS] get [POINT...] [--port P...]\n"},
      {{"help", "set"}, "Usage: ql60258-io [OPTIONS] set ASSIGNMENT...\n"},
      {{"--card", "1", "pulse", "-h"}, "Usage: ql60258-io [OPTIONS] pulse POINT --width MS\n"},
      {{"irq", "count", "--help"}, "Usage: ql60258-io [OPTIONS] irq count [--source dio|tc]"},
      {{"help", "irq", "mask"}, "Usage: ql60258-io [OPTIONS] irq mask [dio=MASK] [tc=0|1]\n"},
      {{"irq", "--help"},
       "Usage: ql60258-io [OPTIONS] irq count [--source dio|tc] [--for SECONDS]\n"
       "  or:  ql60258-io [OPTIONS] irq mask [dio=MASK] [tc=0|1]\n"
       "  or:  ql60258-io [OPTIONS] irq polarity [POLARITY]\n"},
      {{"timer", "read", "--help"},
       "Usage: ql60258-io [OPTIONS] timer set N [--register preload|timer|control]\n"
       "  or:  ql60258-io [OPTIONS] timer start|stop|clear\n"
       "  or:  ql60258-io [OPTIONS] timer read [--register control|preload|timer]\n"},
      {{"help", "watch"}, "Usage: ql60258-io [OPTIONS] watch [POINT...] [--for SECONDS]"},
      {{"help", "timer", "set"},
       "Usage: ql60258-io [OPTIONS] timer set N [--register preload|timer|control]\n"},
  };
  // irq --help and timer read --help start with every form of their group, not just one action's
  // form.
  for (const auto& [arguments, usage] : commands) {
    const ParsedCommandLine parsed = parse(arguments);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().exit_code, 0);
    EXPECT_THAT(parsed.error().text, StartsWith(usage));
  }
  // --version also ends parsing as an error value; its text is the program name followed by the
  // built version.
  const ParsedCommandLine version = parse({"--version"});
  ASSERT_FALSE(version.ok());
  EXPECT_EQ(version.error().text, "ql60258-io " + std::string(QL_IO_TOOL_VERSION) + "\n");
}

TEST(IoCommandLine, TheToolsHelpNamesEveryCommandOptionAndExitStatus) {
  // Each command is listed in the tool's help on a line indented by two spaces, and each has its
  // own help that holds an example.
  const std::string help = tool_help();
  EXPECT_THAT(help, StartsWith("Usage: ql60258-io [OPTIONS] COMMAND [ARGUMENTS]\n"));
  for (const char* command : {"list", "get", "set", "mode", "debounce", "pulse", "watch",
                              "irq count", "irq mask", "irq polarity", "timer", "status"}) {
    EXPECT_THAT(help, HasSubstr(std::string("\n  ") + command)) << command;
    const auto own = command_help(command);
    ASSERT_TRUE(own.has_value()) << command;
    EXPECT_THAT(*own, HasSubstr("Example")) << command;
  }
  // The tool's help must also name every global option and include the exit status and examples
  // sections.
  for (const char* option : {"--card N", "--json", "--help", "--version", "--driver PATH",
                             "--simulate[=LIST]", "--sim-fail", "--sim-defect", "--trace FILE",
                             "--sim-state FILE", "--sim-reset", "Exit status:", "Examples:"}) {
    EXPECT_THAT(help, HasSubstr(option)) << option;
  }
}

}  // namespace
}  // namespace ql::io

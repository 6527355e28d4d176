#include "app/command_line.h"

#include <QCommandLineParser>
#include <algorithm>
#include <charconv>
#include <set>

#include "base/program_name.h"

namespace ql::app {

namespace {

constexpr int kUsageError = 64;  // EX_USAGE
const QString kDefaultCards = QStringLiteral("0,1");

std::optional<long long> whole_number(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// "2,5" -> {2, 5}, ascending, repeats dropped. An empty list means no card at all.
std::optional<std::vector<CardNo>> card_list(const QString& text, std::string& error) {
  std::set<CardNo> cards;
  if (text.trimmed().isEmpty()) return std::vector<CardNo>{};
  for (const QString& item : text.split(QLatin1Char(','))) {
    const auto number = whole_number(item.trimmed().toStdString());
    if (!number || *number < 0 || *number > kHighestCardNo) {
      error = "--simulate: '" + item.toStdString() + "' is not a card number from 0 to " +
              std::to_string(kHighestCardNo);
      return std::nullopt;
    }
    cards.insert(static_cast<CardNo>(*number));
  }
  return std::vector<CardNo>(cards.begin(), cards.end());
}

// "QL60258_config_set:5" -> {QL60258_config_set, 5}
std::optional<SimulatedFault> fault(const QString& text, std::string& error) {
  const std::string argument = text.toStdString();
  const auto colon = argument.rfind(':');
  const std::string routine =
      argument.substr(0, colon == std::string::npos ? argument.size() : colon);
  if (std::find(kRoutineNames.begin(), kRoutineNames.end(), routine) == kRoutineNames.end()) {
    error =
        "--sim-fail: '" + routine + "' is not a driver routine (for example QL60258_config_set)";
    return std::nullopt;
  }
  const auto status =
      colon == std::string::npos ? std::nullopt : whole_number(argument.substr(colon + 1));
  if (!status || *status < INT32_MIN || *status > INT32_MAX) {
    error = "--sim-fail: '" + argument + "' needs a status, as in " + routine + ":3";
    return std::nullopt;
  }
  return SimulatedFault{routine, static_cast<Status32>(*status)};
}

Failure<EarlyExit> usage_error(const std::string& message, const QCommandLineParser& parser) {
  return Failure{
      EarlyExit{diagnostic(message) + "\n\n" + parser.helpText().toStdString(), kUsageError}};
}

}  // namespace

ParsedCommandLine parse_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Test panel for QL-60258 digital I/O cards: find the installed cards, pick one and "
      "exercise "
      "its ports, interrupts and timer/counter by hand.");
  const QCommandLineOption help_option({"h", "help"}, "Shows this help.");
  const QCommandLineOption version_option({"v", "version"}, "Shows the version.");
  const QCommandLineOption driver_option(
      "driver", "Loads the driver library at <path> instead of libQL60258.so from the system.",
      "path");
  const QCommandLineOption simulate_option(
      "simulate",
      "Runs on simulated cards at the card numbers in <list> (comma-separated, 0 to " +
          QString::number(kHighestCardNo) + "; default " + kDefaultCards +
          "). A loopback plug joins ports 0-3, 1-4 and 2-5.",
      "list");
  const QCommandLineOption fail_option(
      "sim-fail", "With --simulate: makes <routine> always return <status> (repeatable).",
      "routine:status");
  const QCommandLineOption trace_option("trace", "Writes every driver call to <file>.", "file");
  parser.addOptions(
      {help_option, version_option, driver_option, simulate_option, fail_option, trace_option});

  // --simulate takes its list optionally: a bare --simulate means the default cards.
  QStringList normalised = arguments;
  for (QString& argument : normalised) {
    if (argument == QLatin1String("--simulate")) argument = "--simulate=" + kDefaultCards;
  }

  if (!parser.parse(normalised)) return usage_error(parser.errorText().toStdString(), parser);
  if (parser.isSet(help_option)) return Failure{EarlyExit{parser.helpText().toStdString(), 0}};
  if (parser.isSet(version_option)) {
    return Failure{EarlyExit{std::string(kProgramName) + " " QL_PANEL_VERSION "\n", 0}};
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(
        "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'", parser);
  }

  Options options;
  std::string error;
  options.simulate = parser.isSet(simulate_option);
  if (options.simulate && parser.isSet(driver_option)) {
    return usage_error("--driver and --simulate cannot be used together", parser);
  }
  if (parser.isSet(driver_option)) {
    options.driver_path = parser.value(driver_option).toStdString();
    if (options.driver_path->empty()) return usage_error("--driver needs a path", parser);
  }
  if (options.simulate) {
    auto cards = card_list(parser.values(simulate_option).constLast(), error);
    if (!cards) return usage_error(error, parser);
    options.simulated_cards = std::move(*cards);
  }
  for (const QString& value : parser.values(fail_option)) {
    if (!options.simulate) {
      return usage_error("--sim-fail works on simulated cards only: add --simulate", parser);
    }
    auto parsed = fault(value, error);
    if (!parsed) return usage_error(error, parser);
    options.faults.push_back(std::move(*parsed));
  }
  if (parser.isSet(trace_option)) {
    options.trace_file = parser.value(trace_option).toStdString();
    if (options.trace_file->empty()) return usage_error("--trace needs a file name", parser);
  }
  return options;
}

}  // namespace ql::app

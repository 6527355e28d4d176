/*
 * Turns the program's argument list into Options to run with, or into an EarlyExit holding a text
 * and an exit status. parse_command_line declares every option on a QCommandLineParser and
 * rewrites a bare --simulate. It then reads the options one by one and returns at the first
 * problem, as a usage error that carries the help text. arguments_keeping_bytes and bytes_of work
 * as a pair. The first carries bytes that are not UTF-8 through QString as U+DC80 to U+DCFF, and
 * the second turns those back into the same bytes, so paths reach the file system as typed.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

#include "base/program_name.h"
#include "base/utf8.h"
#include "launch/defect_text.h"
#include "launch/option_values.h"

namespace ql::app {

namespace {

constexpr int kUsageError = 64;  // EX_USAGE
// A QString, so it can be joined both into the help text and into the rewritten --simulate
// argument.
const QString kDefaultCards = QString::fromLatin1(launch::kDefaultSimulatedCards);

// The message gets the program name in front and the whole help text after it; main prints an
// EarlyExit with a nonzero status on stderr.
Failure<EarlyExit> usage_error(const std::string& message, const QCommandLineParser& parser) {
  return Failure{
      EarlyExit{diagnostic(kPanelProgramName, message) + "\n\n" + parser.helpText().toStdString(),
                kUsageError}};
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
  const QCommandLineOption defect_option(
      "sim-defect",
      "With --simulate: gives a simulated card a defect (repeatable); the forms are listed below.",
      "kind:card:where");
  const QCommandLineOption trace_option("trace", "Writes every driver call to <file>.", "file");
  const QCommandLineOption log_option(
      "log",
      "Appends a session log to <file>: one CSV row for each input change, write, error, card "
      "change and interrupt count.",
      "file");
  parser.addOptions({help_option, version_option, driver_option, simulate_option, fail_option,
                     defect_option, trace_option, log_option});

  // --simulate takes its list optionally: a bare --simulate means the default cards.
  QStringList normalised = arguments;
  // QCommandLineParser has no optional option values, so only the bare form is rewritten.
  // "--simulate 3" becomes the default list plus a positional "3", which is refused below; a list
  // must be written as --simulate=LIST.
  for (QString& argument : normalised) {
    if (argument == QLatin1String("--simulate")) argument = "--simulate=" + kDefaultCards;
  }

  // Unknown options and options missing their value end here as usage errors.
  if (!parser.parse(normalised)) return usage_error(parser.errorText().toStdString(), parser);
  // Help and version are checked before positional arguments, so "-h extra" still prints the help,
  // with exit status 0.
  if (parser.isSet(help_option)) {
    return Failure{
        EarlyExit{parser.helpText().toStdString() + "\n" + launch::kDefectSyntaxHelp, 0}};
  }
  if (parser.isSet(version_option)) {
    return Failure{EarlyExit{std::string(kPanelProgramName) + " " QL_PANEL_VERSION "\n", 0}};
  }
  // Only the first stray word is named in the message.
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(
        "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'", parser);
  }

  Options options;
  options.simulate = parser.isSet(simulate_option);
  if (options.simulate && parser.isSet(driver_option)) {
    return usage_error("--driver and --simulate cannot be used together", parser);
  }
  if (parser.isSet(driver_option)) {
    // bytes_of restores any non-UTF-8 bytes, so the path is the one typed; an empty path such as
    // --driver= is refused.
    options.driver_path = bytes_of(parser.value(driver_option));
    if (options.driver_path->empty()) return usage_error("--driver needs a path", parser);
  }
  if (options.simulate) {
    // With --simulate given more than once, only the last list counts.
    auto cards =
        launch::parse_simulated_cards(parser.values(simulate_option).constLast().toStdString());
    if (!cards) return usage_error(cards.error(), parser);
    options.simulated_cards = std::move(cards).value();
  }
  // The check runs per value, so the error appears only when --sim-fail is actually given, and the
  // first bad value stops parsing.
  for (const QString& value : parser.values(fail_option)) {
    if (!options.simulate) {
      return usage_error("--sim-fail works on simulated cards only: add --simulate", parser);
    }
    auto parsed = launch::parse_simulated_fault(value.toStdString());
    if (!parsed) return usage_error(parsed.error(), parser);
    options.faults.push_back(std::move(parsed).value());
  }
  for (const QString& value : parser.values(defect_option)) {
    auto parsed = launch::parse_simulated_defect(value.toStdString());
    if (!parsed) return usage_error(parsed.error(), parser);
    options.defects.push_back(*parsed);
  }
  if (parser.isSet(trace_option)) {
    options.trace_file = bytes_of(parser.value(trace_option));
    if (options.trace_file->empty()) return usage_error("--trace needs a file name", parser);
  }
  // Then the checks across the driver options, once each option's own value has been read.
  auto checked = launch::checked_simulation_options(std::move(options));
  if (!checked) return usage_error(checked.error(), parser);
  // The checked value is turned back into an Options; log_file, the panel's own option, is read
  // only after the driver checks.
  Options parsed{std::move(checked).value()};
  if (parser.isSet(log_option)) {
    parsed.log_file = bytes_of(parser.value(log_option));
    if (parsed.log_file->empty()) return usage_error("--log needs a file name", parser);
  }
  return parsed;
}

QStringList arguments_keeping_bytes(int argc, const char* const* argv) {
  // A byte b that starts no valid UTF-8 sequence becomes U+DC00 + b. Bytes below 0x80 always form
  // a sequence, so escapes fall in U+DC80 to U+DCFF, the range bytes_of turns back into bytes.
  constexpr char16_t kFirstEscape = 0xDC00;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    // A null argv entry becomes an empty argument instead of being dereferenced.
    std::string_view bytes = argv[i] != nullptr ? argv[i] : "";
    QString argument;
    while (!bytes.empty()) {
      const std::size_t length = utf8_sequence_length(bytes);
      // For example, a lone 0xE9 claims a 3-byte sequence but has too few bytes after it, so its
      // length is 0 and it becomes U+DCE9.
      if (length == 0) {
        argument +=
            QChar(static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(bytes[0])));
        bytes.remove_prefix(1);
      } else {
        argument += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(length));
        bytes.remove_prefix(length);
      }
    }
    arguments << argument;
  }
  return arguments;
}

std::string bytes_of(const QString& argument) {
  std::string bytes;
  QString run;  // characters not yet converted
  const auto flush = [&] {
    bytes += run.toStdString();
    run.clear();
  };
  for (qsizetype i = 0; i < argument.size(); ++i) {
    const QChar c = argument[i];
    // A surrogate pair is moved whole, so a character above U+FFFF is converted as one character.
    if (c.isHighSurrogate() && i + 1 < argument.size() && argument[i + 1].isLowSurrogate()) {
      run += c;
      run += argument[++i];
    } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
      // The pending characters go first, so the bytes keep their order.
      flush();
      bytes += static_cast<char>(c.unicode() - 0xDC00);
    } else {
      run += c;
    }
  }
  flush();
  return bytes;
}

}  // namespace ql::app

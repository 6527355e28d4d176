/*
 * Builds the JUnit XML for a run. The outer testsuites element covers the run, each card gets a
 * testsuite named "card N", and each check becomes a testcase whose classname is the program name,
 * a dot and that suite name. A failed check carries a failure element, whose message is the
 * summary and whose body is the summary plus the details. A skipped check carries a skipped
 * element, and a passed one puts its text in system-out. Every text passes through escaped.
 * junit_xml_for_start_failure writes a document with a single error for a run that could not
 * start.
 */
#include "selftest/junit_report.h"

#include "base/program_name.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// The name of the whole run and the start of every test case's class name.
constexpr std::string_view kName = kSelftestProgramName;

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 if there is none.
std::size_t utf8_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // The allowed range for the second byte, narrowed below for leads whose plain continuation range
  // would admit overlong forms, surrogates or values above U+10FFFF; E0 80 80 is refused, for
  // example. Leads C0, C1 and F5 to FF leave length at 0 and are refused.
  unsigned lowest_second = 0x80;
  unsigned highest_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lowest_second = 0xA0;
    if (lead == 0xED) highest_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lowest_second = 0x90;
    if (lead == 0xF4) highest_second = 0x8F;
  }
  // A sequence cut short by the end of the text is refused.
  if (length == 0 || text.size() < length) return 0;
  if (byte(1) < lowest_second || byte(1) > highest_second) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Text for an attribute or element: the five markup characters as entities, line ends and tabs
// as character references; control characters XML 1.0 cannot hold and bytes that are not UTF-8
// (a file name can hold any) become '?'.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // A valid sequence is copied whole and the index skips past it. An invalid lead becomes a
      // single '?', and the next byte is examined afresh, so a lone 0xFF yields "?".
      const std::size_t length = utf8_sequence(text.substr(i));
      if (length == 0) {
        out += '?';
      } else {
        out += text.substr(i, length);
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Written as character references because an XML parser turns a literal line end or tab in
      // an attribute into a space.
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        // Control characters below 0x20 other than line feed and tab, carriage return included,
        // become '?'.
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return out;
}

std::string seconds(double value) {
  return fixed(value, 3);
}

std::string counts(int tests, int failures, int errors, int skipped, double time) {
  return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
         "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
         "\" time=\"" + seconds(time) + "\"";
}

// The summary followed by each detail that does not repeat it, one per line.
std::string joined(const CheckResult& check) {
  std::string text = check.summary;
  for (const std::string& detail : check.details) {
    if (detail != check.summary) text += "\n" + detail;
  }
  return text;
}

std::string test_case(const std::string& suite, const CheckResult& check) {
  std::string xml = "    <testcase name=\"" + escaped(check.name) + "\" classname=\"" +
                    escaped(std::string(kName) + "." + suite) + "\" time=\"" +
                    seconds(check.seconds) + "\">\n";
  switch (check.outcome) {
    case Outcome::kFailed:
      xml += "      <failure message=\"" + escaped(check.summary) + "\" type=\"failure\">" +
             escaped(joined(check)) + "</failure>\n";
      break;
    case Outcome::kSkipped:
      xml += "      <skipped message=\"" + escaped(check.summary) + "\"/>\n";
      break;
    case Outcome::kPassed:
      xml += "      <system-out>" + escaped(joined(check)) + "</system-out>\n";
      break;
  }
  return xml + "    </testcase>\n";
}

}  // namespace

std::string junit_xml(const RunSummary& summary) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
                    std::string(kName) + "\"" +
                    counts(summary.checks(), summary.count(Outcome::kFailed), 0,
                           summary.count(Outcome::kSkipped), summary.seconds) +
                    ">\n";
  for (const CardReport& card : summary.cards) {
    const std::string suite = "card " + std::to_string(card.card);
    double time = 0;
    // A card's time is the sum of its checks' times, while the run uses summary.seconds.
    for (const CheckResult& check : card.checks) time += check.seconds;
    // errors is 0 for every suite, since a check either fails, is skipped or passes.
    xml += "  <testsuite name=\"" + suite + "\"" +
           counts(static_cast<int>(card.checks.size()), card.count(Outcome::kFailed), 0,
                  card.count(Outcome::kSkipped), time) +
           ">\n";
    for (const CheckResult& check : card.checks) xml += test_case(suite, check);
    xml += "  </testsuite>\n";
  }
  return xml + "</testsuites>\n";
}

std::string junit_xml_for_start_failure(std::string_view error) {
  // Counts one test, which is an error, so a CI reader sees that the run could not start rather
  // than an empty report.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + std::string(kName) +
         "\"" + counts(1, 0, 1, 0, 0) + ">\n  <testsuite name=\"start\"" + counts(1, 0, 1, 0, 0) +
         ">\n    <testcase name=\"start\" classname=\"" + std::string(kName) +
         ".start\" time=\"0.000\">\n      <error message=\"" + escaped(error) +
         "\" type=\"error\"/>\n    </testcase>\n  </testsuite>\n</testsuites>\n";
}

}  // namespace ql::selftest

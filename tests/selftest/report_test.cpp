// The console report and the JUnit XML of a run.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <cstdio>
#include <map>
#include <string>

#include "selftest/console_report.h"
#include "selftest/junit_report.h"

namespace ql::selftest {
namespace {

// Fields go in the order name, outcome, summary, details, seconds; the default 0.5 s per check
// makes card 0's three checks total 1.500 s in its JUnit suite.
CheckResult check(const char* name, Outcome outcome, std::string summary,
                  std::vector<std::string> details = {}, double seconds = 0.5) {
  return {name, outcome, std::move(summary), std::move(details), seconds};
}

// Card 0 has one passed, one failed and one skipped check, and card 3 has one passed check in
// 0.001 s. That makes 4 checks (2 passed, 1 failed, 1 skipped) in 3.25 s.
RunSummary two_cards() {
  RunSummary summary;
  summary.seconds = 3.25;
  summary.cards.push_back(
      {0,
       {check("probe", Outcome::kPassed, "answers"),
        check("ports 1-4", Outcome::kFailed, "OUT 41 stuck at 1",
              {"OUT 41 stuck at 1", "port 4 drives 0x00: ..."}),
        check("debounce", Outcome::kSkipped, "timing check left out (--quick)")}});
  summary.cards.push_back({3, {check("probe", Outcome::kPassed, "answers", {}, 0.001)}});
  return summary;
}

// Runs `write` on a memory stream and returns what it wrote.
template <typename Write>
std::string written(Write write) {
  // open_memstream grows the buffer as the stream is written; buffer and size are valid only after
  // fclose flushes. So the text is copied after fclose, and the buffer is released with free.
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  write(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Replays a finished summary through the console in the order a live run calls it: run_started
// with the card numbers and total checks, then start and finish of each check, then the summary.
void report_run(ConsoleReport& console, const RunSummary& summary) {
  std::vector<CardNo> cards;
  for (const CardReport& card : summary.cards) cards.push_back(card.card);
  console.run_started(cards, summary.checks());
  for (const CardReport& card : summary.cards) {
    for (const CheckResult& result : card.checks) {
      console.check_started(card.card, result.name);
      console.check_finished(card.card, result);
    }
  }
  console.summary(summary);
}

TEST(ConsoleReport, ALinePerCheckFindingsBelowAFailureThenTheSummaryTable) {
  const RunSummary summary = two_cards();
  const std::string text = written([&](std::FILE* out) {
    // false means the output is not a terminal, so no progress line is written, unlike the next
    // test.
    ConsoleReport console(out, false);
    report_run(console, summary);
  });
  // The first detail equals the summary and is not repeated; only later details appear, indented
  // under the failed check. The run time 3.25 s shows as "3.2".
  EXPECT_EQ(text,
            "Testing cards 0, 3: 4 checks\n"
            "card 0   probe           passed   answers\n"
            "card 0   ports 1-4       FAILED   OUT 41 stuck at 1\n"
            "      port 4 drives 0x00: ...\n"
            "card 0   debounce        skipped  timing check left out (--quick)\n"
            "card 3   probe           passed   answers\n"
            "\n"
            "Summary\n"
            "card   result     passed failed skipped  failed checks\n"
            "0      FAULTY          1      1       1  ports 1-4\n"
            "3      good            1      0       0\n"
            "4 checks: 2 passed, 1 failed, 1 skipped, in 3.2 s\n"
            "A check failed: the card is not good.\n");
}

TEST(ConsoleReport, OnATerminalAProgressLineShowsTheCheckUnderWay) {
  RunSummary summary = two_cards();
  // Cut down to card 0's probe alone, so the output holds a single check.
  summary.cards[0].checks.resize(1);
  summary.cards.resize(1);
  const std::string text = written([&](std::FILE* out) {
    ConsoleReport console(out, true);
    console.run_started({0}, 1);
    console.check_started(0, "probe");
    console.check_finished(0, summary.cards[0].checks[0]);
  });
  // On a terminal, check_started writes a counted progress line after a carriage return.
  // check_finished returns to the line start and erases it with ESC [K before writing the result
  // line.
  EXPECT_EQ(text,
            "Testing card 0: 1 checks\n"
            "\r[ 1/1] card 0  probe ...\r\033[Kcard 0   probe           passed   answers\n");
}

TEST(ConsoleReport, TheLastLineSaysWhetherTheRunPassedOrWasInterrupted) {
  RunSummary summary;
  summary.cards.push_back({1, {check("probe", Outcome::kPassed, "answers")}});
  const auto last_line = [&] {
    const std::string text =
        written([&](std::FILE* out) { ConsoleReport(out, false).summary(summary); });
    // The search starts at size - 2 to step over the final newline, so end is the newline before
    // the last line.
    const auto end = text.rfind('\n', text.size() - 2);
    return text.substr(end + 1);
  };
  EXPECT_EQ(last_line(), "Every check passed.\n");
  // The interrupted flag alone changes the last line, even though the only check passed.
  summary.interrupted = true;
  EXPECT_EQ(last_line(), "The run was interrupted; the cards were put back as they were found.\n");
}

// The JUnit file read back: every element's attributes, and the text of failure elements.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

// Each start element is appended, and its index is pushed on open. Character data therefore goes
// to the innermost element still open. On a parse error, the reader stops, error is set, and the
// elements read so far are returned.
std::vector<Element> parse(const std::string& xml, std::string& error) {
  std::vector<Element> elements;
  std::vector<std::size_t> open;  // the elements the reader is inside, innermost last
  QXmlStreamReader reader(QByteArray::fromStdString(xml));
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement()) open.pop_back();
    if (reader.isStartElement()) {
      open.push_back(elements.size());
      Element element;
      element.name = reader.name().toString().toStdString();
      for (const auto& attribute : reader.attributes()) {
        element.attributes[attribute.name().toString().toStdString()] =
            attribute.value().toString().toStdString();
      }
      elements.push_back(std::move(element));
    } else if (reader.isCharacters() && !open.empty()) {
      elements[open.back()].text += reader.text().toString().toStdString();
    }
  }
  if (reader.hasError()) error = reader.errorString().toStdString();
  return elements;
}

TEST(JunitReport, OneSuitePerCardOneCasePerCheckWithTheSummarysCounts) {
  const RunSummary summary = two_cards();
  std::string error;
  const std::vector<Element> elements = parse(junit_xml(summary), error);
  ASSERT_EQ(error, "");
  std::vector<std::string> names;
  for (const Element& e : elements) names.push_back(e.name);
  // Each card's suite is followed by its cases. Passed cases carry system-out, the failed one
  // failure, and the skipped one skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"testsuites", "testsuite", "testcase", "system-out",
                                             "testcase", "failure", "testcase", "skipped",
                                             "testsuite", "testcase", "system-out"}));
  // Indices follow that order: 0 is the root, 1 card 0's suite, 4 the ports case, 5 its failure, 7
  // the skipped element, 8 card 3's suite, 9 its probe case.
  const auto& all = elements[0].attributes;
  EXPECT_EQ(all.at("tests"), "4");
  EXPECT_EQ(all.at("failures"), "1");
  EXPECT_EQ(all.at("errors"), "0");
  EXPECT_EQ(all.at("skipped"), "1");
  EXPECT_EQ(all.at("time"), "3.250");
  const auto& card0 = elements[1].attributes;
  EXPECT_EQ(card0.at("name"), "card 0");
  EXPECT_EQ(card0.at("tests"), "3");
  EXPECT_EQ(card0.at("failures"), "1");
  EXPECT_EQ(card0.at("time"), "1.500");
  EXPECT_EQ(elements[4].attributes.at("name"), "ports 1-4");
  // classname joins the program name and the suite name with a dot.
  EXPECT_EQ(elements[4].attributes.at("classname"), "ql60258-selftest.card 0");
  EXPECT_EQ(elements[4].attributes.at("time"), "0.500");
  EXPECT_EQ(elements[5].attributes.at("message"), "OUT 41 stuck at 1");
  // The failure's message is the summary; its text is every detail joined by newlines.
  EXPECT_EQ(elements[5].text, "OUT 41 stuck at 1\nport 4 drives 0x00: ...");
  EXPECT_EQ(elements[7].attributes.at("message"), "timing check left out (--quick)");
  EXPECT_EQ(elements[8].attributes.at("name"), "card 3");
  EXPECT_EQ(elements[9].attributes.at("time"), "0.001");
}

TEST(JunitReport, AnyTextMakesValidXml) {
  RunSummary summary;
  // XML specials, the control byte 0x01, a tab, valid UTF-8, then a lone 0xFF and a truncated
  // two-byte sequence.
  const std::string nasty = "<a & \"b\"> 'c'\x01\tend \xC3\xA9 \xFF\xC3";
  summary.cards.push_back({0, {check("probe", Outcome::kFailed, nasty, {nasty + "\nsecond"})}});
  std::string error;
  const std::vector<Element> elements = parse(junit_xml(summary), error);
  ASSERT_EQ(error, "");
  // The specials come back unchanged after escaping, the tab and the valid character stay, and
  // 0x01 and each invalid byte read back as '?'.
  const std::string shown = "<a & \"b\"> 'c'?\tend \xC3\xA9 ??";
  EXPECT_EQ(elements[3].attributes.at("message"), shown);
  EXPECT_EQ(elements[3].text, shown + "\n" + shown + "\nsecond");
}

TEST(JunitReport, ARunThatCouldNotStartIsOneCaseInError) {
  std::string error;
  // Four elements: testsuites, testsuite, testcase and the error element.
  const std::vector<Element> elements = parse(
      junit_xml_for_start_failure("no card answers the probe of card numbers 0 to 47"), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[0].attributes.at("errors"), "1");
  EXPECT_EQ(elements[3].name, "error");
  EXPECT_EQ(elements[3].attributes.at("message"),
            "no card answers the probe of card numbers 0 to 47");
}

}  // namespace
}  // namespace ql::selftest

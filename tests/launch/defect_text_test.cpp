// The text form of a simulated defect, as --sim-defect takes it in every program.
#include "launch/defect_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ql::launch {
namespace {

using sim::Defect;
using sim::DefectKind;
using sim::Side;

// Fields left out of a designated initializer keep Defect's defaults. Comparing the whole Defect
// therefore also checks that the parser leaves them alone; for example, open sets no side.
struct Accepted {
  const char* text;
  CardNo card;
  Defect defect;
};

// Points take IN or OUT in any case, then port and bit. Bridges join two bits of one port and
// side. open takes bare digits. no-irq takes an IN point on port 0 and keeps only its bit. A
// percentage may end in %. no-tc-irq takes just the card.
TEST(DefectText, ReadsEveryKindWithItsPlace) {
  const Accepted cases[] = {
      {"stuck1:0:IN23",
       0,
       {.kind = DefectKind::kStuckAt1, .side = Side::kInput, .port = 2, .bit = 3}},
      {"stuck0:1:OUT41",
       1,
       {.kind = DefectKind::kStuckAt0, .side = Side::kOutput, .port = 4, .bit = 1}},
      {"stuck0:47:in57",
       47,
       {.kind = DefectKind::kStuckAt0, .side = Side::kInput, .port = 5, .bit = 7}},
      {"stuck1:3:Out00",
       3,
       {.kind = DefectKind::kStuckAt1, .side = Side::kOutput, .port = 0, .bit = 0}},
      {"bridge-and:1:OUT41,OUT42",
       1,
       {.kind = DefectKind::kBridgeAnd,
        .side = Side::kOutput,
        .port = 4,
        .bit = 1,
        .other_bit = 2}},
      {"bridge-or:0:IN27,IN20",
       0,
       {.kind = DefectKind::kBridgeOr, .side = Side::kInput, .port = 2, .bit = 7, .other_bit = 0}},
      {"open:0:23", 0, {.kind = DefectKind::kOpenLine, .port = 2, .bit = 3}},
      {"open:2:50", 2, {.kind = DefectKind::kOpenLine, .port = 5, .bit = 0}},
      {"no-irq:0:IN05", 0, {.kind = DefectKind::kNoDioInterrupt, .bit = 5}},
      {"counter-fast:0:5", 0, {.kind = DefectKind::kCounterFast, .percent = 5}},
      {"counter-slow:1:99%", 1, {.kind = DefectKind::kCounterSlow, .percent = 99}},
      {"no-tc-irq:12", 12, {.kind = DefectKind::kNoTcInterrupt}},
  };
  // SCOPED_TRACE tags failures with the row's text. The ASSERT inside the loop ends the whole test
  // at the first row that does not parse.
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SimulatedDefect> parsed = parse_simulated_defect(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->card, c.card);
    EXPECT_EQ(parsed->defect, c.defect);
    // Each parsed defect must also pass the simulator's own sim::valid check.
    EXPECT_TRUE(sim::valid(parsed->defect));
  }
}

struct Refused {
  const char* text;
  const char* error_mentions;
};

// Kind names must match exactly in lower case. CARD runs from 0 to 47. stuck needs an IN or OUT
// prefix. A bridge needs exactly two distinct bits on one port and side. open refuses bit 8
// ("68"). no-irq takes only port 0 inputs. PERCENT refuses 0, 100, words and an empty value, while
// 5 and 99 pass.
TEST(DefectText, RefusesWhatDoesNotFitWithTheFormExpected) {
  const Refused cases[] = {
      {"", "does not start with a defect kind"},
      {"stuck2:0:IN23", "does not start with a defect kind"},
      {"STUCK1:0:IN23", "does not start with a defect kind"},
      {"stuck1", "stuck1:CARD:POINT, as in stuck1:0:IN23"},
      {"stuck1:0", "stuck1:CARD:POINT"},
      {"stuck1:48:IN23", "CARD is from 0 to 47"},
      {"stuck1:-1:IN23", "CARD is from 0 to 47"},
      {"stuck1:x:IN23", "CARD is from 0 to 47"},
      {"stuck1:0:IN23:extra", "stuck1:CARD:POINT"},
      {"stuck1:0:23", "'23' does not fit stuck1:CARD:POINT"},
      {"stuck1:0:IN63", "'IN63' does not fit"},
      {"stuck1:0:IN28", "'IN28' does not fit"},
      {"stuck1:0:IN2", "'IN2' does not fit"},
      {"stuck1:0:IN234", "'IN234' does not fit"},
      {"stuck0:0:PIN23", "'PIN23' does not fit"},
      {"bridge-and:1:OUT41", "bridge-and:CARD:POINT,POINT"},
      {"bridge-and:1:OUT41,IN42", "does not fit"},
      {"bridge-and:1:OUT41,OUT51", "does not fit"},
      {"bridge-or:1:IN41,IN41", "does not fit"},
      {"bridge-or:1:IN41,IN42,IN43", "does not fit"},
      {"open:0:IN23", "'IN23' does not fit open:CARD:PB, as in open:0:23"},
      {"open:0:68", "does not fit"},
      {"no-irq:0:IN15", "'IN15' does not fit no-irq:CARD:IN0B"},
      {"no-irq:0:OUT05", "does not fit"},
      {"counter-fast:0:0", "does not fit counter-fast:CARD:PERCENT"},
      {"counter-slow:0:100", "does not fit"},
      {"counter-fast:0:fast", "does not fit"},
      {"counter-fast:0:", "does not fit"},
      {"no-tc-irq:0:IN05", "no-tc-irq:CARD, as in no-tc-irq:0"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SimulatedDefect> parsed = parse_simulated_defect(c.text);
    ASSERT_FALSE(parsed.ok());
    const std::string& error = parsed.error();
    // rfind from position 0 returning 0 means the error starts with the option name and the quoted
    // text.
    EXPECT_EQ(error.rfind("--sim-defect: '" + std::string(c.text) + "'", 0), 0u) << error;
    EXPECT_NE(error.find(c.error_mentions), std::string::npos) << error;
  }
}

// Each example in the help must both appear there and parse. no-tc-irq is checked only by its kind
// prefix.
TEST(DefectText, HelpListsEveryKindWithAnExampleThatParses) {
  const std::string help = kDefectSyntaxHelp;
  for (const char* example :
       {"stuck1:0:IN23", "stuck0:1:OUT41", "bridge-and:1:OUT41,OUT42", "bridge-or:0:IN23,IN24",
        "open:0:23", "no-irq:0:IN05", "counter-fast:0:5", "counter-slow:0:5"}) {
    SCOPED_TRACE(example);
    EXPECT_NE(help.find(example), std::string::npos);
    const Result<SimulatedDefect> parsed = parse_simulated_defect(example);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
  }
  for (const char* kind : {"no-tc-irq:"}) {
    EXPECT_NE(help.find(kind), std::string::npos) << kind;
  }
}

}  // namespace
}  // namespace ql::launch

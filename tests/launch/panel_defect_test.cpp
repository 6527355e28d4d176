// --sim-defect in the panel: its command line takes it, and the main window shows the defective
// card as it would show a faulty card on the bench.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "app/command_line.h"
#include "launch/defect_text.h"
#include "tests/support/panel_harness.h"

namespace ql {
namespace {

app::ParsedCommandLine panel_with(const QStringList& arguments) {
  // The program name comes first, as in argv, which is why every error text below starts with
  // "ql60258-panel: ".
  return app::parse_command_line(QStringList{"ql60258-panel"} + arguments);
}

TEST(PanelDefectOption, TakesRepeatedDefectsOnSimulatedCards) {
  const auto parsed = panel_with(
      {"--simulate=0,3", "--sim-defect=stuck1:3:IN23", "--sim-defect", "bridge-or:0:OUT41,OUT47"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().text;
  ASSERT_EQ(parsed->defects.size(), 2u);
  EXPECT_EQ(parsed->defects[0].card, 3);
  EXPECT_EQ(parsed->defects[0].defect.kind, sim::DefectKind::kStuckAt1);
  // 7 comes from OUT47, the second end of the bridge. The last digit of such a name is the bit, so
  // IN23 is port 2, bit 3.
  EXPECT_EQ(parsed->defects[1].defect.other_bit, 7);
}

TEST(PanelDefectOption, RefusesBadDefectsAsUsageErrors) {
  const struct {
    QStringList arguments;
    const char* mentions;
  } cases[] = {
      {{"--sim-defect=stuck1:0:IN23"}, "add --simulate"},
      {{"--simulate", "--sim-defect=stuck1:0:IN93"}, "'IN93' does not fit"},
      {{"--simulate", "--sim-defect=sticky:0:IN23"}, "does not start with a defect kind"},
      {{"--simulate", "--sim-defect=stuck1:4:IN23"}, "card 4 is not one of the simulated cards"},
  };
  // The cases are: no --simulate at all, a point name that fits no port, an unknown defect kind,
  // and a card that is not simulated.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto parsed = panel_with(c.arguments);
    ASSERT_FALSE(parsed.ok());
    // Usage errors leave with status 64. --help goes through the same error result but with 0.
    EXPECT_EQ(parsed.error().exit_code, 64);
    EXPECT_EQ(parsed.error().text.rfind("ql60258-panel: ", 0), 0u) << parsed.error().text;
    EXPECT_NE(parsed.error().text.find(c.mentions), std::string::npos) << parsed.error().text;
  }
}

TEST(PanelDefectOption, HelpShowsTheDefectSyntax) {
  const auto parsed = panel_with({"--help"});
  ASSERT_FALSE(parsed.ok());
  // --help comes back as a not-ok result whose text is the help and whose exit code is 0.
  EXPECT_EQ(parsed.error().exit_code, 0);
  EXPECT_NE(parsed.error().text.find("--sim-defect"), std::string::npos);
  EXPECT_NE(parsed.error().text.find(launch::kDefectSyntaxHelp), std::string::npos);
}

TEST(PanelWithDefect, AStuckInputNeverFollowsItsLoopbackPartner) {
  test::PanelHarness h({0, 1});
  const Result<launch::SimulatedDefect> defect = launch::parse_simulated_defect("stuck1:1:IN23");
  ASSERT_TRUE(defect.ok()) << defect.error();
  // The defect goes in through the backdoor before start(), so the card is defective from the
  // panel's first look at it.
  ASSERT_TRUE(h.backdoor().add_defect(defect->card, defect->defect));
  ASSERT_TRUE(h.start());  // card 1, the highest found, is selected

  h.main().switch_[5].set_list_index(1);  // port 5 drives port 2 through the plug
  // Alternating levels make IN 22 show each change, while IN 23 must stay at 1 throughout.
  for (const int level : {1, 0, 1, 0}) {
    // OutP and Inp are indexed by port * 8 + bit, so 5 * 8 + 3 = 43 is OUT 53 and 2 * 8 + 3 = 19
    // is IN 23.
    h.main().OutP[5 * 8 + 3].set_value(level);  // "OUT 53"
    h.main().OutP[5 * 8 + 2].set_value(level);  // "OUT 52"
    // Lets 200 units of simulated time pass before the inputs are read.
    h.advance(200);
    EXPECT_EQ(h.main().Inp[2 * 8 + 3].value(), 1) << "IN 23 stuck at 1";
    EXPECT_EQ(h.main().Inp[2 * 8 + 2].value(), level) << "IN 22 follows OUT 52";
  }
}

}  // namespace
}  // namespace ql

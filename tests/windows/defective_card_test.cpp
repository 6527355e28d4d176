// A simulated card with a defect in the main window: it shows as a faulty card on the bench
// would.
#include <gtest/gtest.h>

#include "base/result.h"
#include "launch/defect_text.h"
#include "tests/support/panel_harness.h"

namespace ql {
namespace {

using test::PanelHarness;

TEST(MainWindowDefectiveCard, AStuckInputNeverFollowsItsLoopbackPartner) {
  PanelHarness h({0, 1});
  const Result<launch::SimulatedDefect> defect = launch::parse_simulated_defect("stuck1:1:IN23");
  ASSERT_TRUE(defect.ok()) << defect.error();
  ASSERT_TRUE(h.backdoor().add_defect(defect->card, defect->defect));
  ASSERT_TRUE(h.start());  // card 1, the highest found, is selected

  h.main().switch_[5].set_list_index(1);  // port 5 drives port 2 through the plug
  for (const int level : {1, 0, 1, 0}) {
    h.main().OutP[5 * kBitsPerPort + 3].set_value(level);  // "OUT 53"
    h.main().OutP[5 * kBitsPerPort + 2].set_value(level);  // "OUT 52"
    h.advance(200);
    EXPECT_EQ(h.main().Inp[2 * kBitsPerPort + 3].value(), 1) << "IN 23 stuck at 1";
    EXPECT_EQ(h.main().Inp[2 * kBitsPerPort + 2].value(), level) << "IN 22 follows OUT 52";
  }
}

}  // namespace
}  // namespace ql

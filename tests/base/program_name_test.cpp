// Each program's messages start with its own name.
#include "base/program_name.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(ProgramName, EachProgramHasItsOwnName) {
  EXPECT_EQ(kPanelProgramName, "ql60258-panel");
  EXPECT_EQ(kSelftestProgramName, "ql60258-selftest");
  EXPECT_EQ(kIoToolProgramName, "ql60258-io");
}

TEST(ProgramName, ADiagnosticIsTheProgramsNameAColonAndTheText) {
  EXPECT_EQ(diagnostic(kSelftestProgramName, "no card answers"),
            "ql60258-selftest: no card answers");
  EXPECT_EQ(diagnostic(kPanelProgramName, ""), "ql60258-panel: ");
}

}  // namespace
}  // namespace ql

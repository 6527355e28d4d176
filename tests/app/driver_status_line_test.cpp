// The line that says what the panel drives.
#include "app/driver_status_line.h"

#include <gtest/gtest.h>

namespace ql::app {
namespace {

// Card numbers are listed in the order given, separated by a comma and a blank; an empty list
// reads "none".
TEST(DriverStatusLine, NamesTheSimulatedCardsAndThatNoHardwareIsDriven) {
  const struct {
    std::vector<CardNo> cards;
    const char* line;
  } cases[] = {
      {{0, 1}, "Simulated cards: 0, 1 (no hardware is driven)"},
      {{5}, "Simulated cards: 5 (no hardware is driven)"},
      {{2, 5, 47}, "Simulated cards: 2, 5, 47 (no hardware is driven)"},
      {{}, "Simulated cards: none (no hardware is driven)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The whole line must match exactly, including the closing remark in parentheses.
    EXPECT_EQ(simulated_cards_line(c.cards), c.line);
  }
}

TEST(DriverStatusLine, NamesTheDriverLibraryByItsFullPath) {
  EXPECT_EQ(driver_library_line("/usr/lib/x86_64-linux-gnu/libQL60258.so"),
            "Driver: /usr/lib/x86_64-linux-gnu/libQL60258.so");
  // A path with blanks is printed as it stands, with no quoting.
  EXPECT_EQ(driver_library_line("/opt/ql 60258/lib/libQL60258.so.2"),
            "Driver: /opt/ql 60258/lib/libQL60258.so.2");
}

}  // namespace
}  // namespace ql::app

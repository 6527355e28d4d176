// A program assignment that changes a check box or a list selector runs its Click at once, nested
// inside the assigning code, exactly as the user's action would; an assignment that changes
// nothing runs nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/runtime/runtime_test_support.h"
#include "tests/support/row_names.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A probe window with two check boxes and a three-entry list selector. Each Click handler reads
// its control back and logs that value, so a log line shows the value at the moment Click ran.
class SettingsWindow : public ProbeWindow {
 public:
  SettingsWindow(Runtime& runtime, EventLog& log)
      : ProbeWindow(runtime, log, window_named("Settings")) {
    // The handlers read the control back through the program's own accessor.
    first.on_click = [this] { note("first.Click value=" + std::to_string(first.value())); };
    second.on_click = [this] { note("second.Click value=" + std::to_string(second.value())); };
    mode.on_click = [this] { note("mode.Click index=" + std::to_string(mode.list_index())); };
  }

  // Default member initialisers run before the constructor body, so the handlers set there attach
  // to controls that already exist.
  CheckBox first{*this, named("first")};
  CheckBox second{*this, named("second")};
  // Entries take indexes 0 to 2, and -1 means no entry is selected, so any other index is refused.
  ListSelector mode{*this, named("mode"), {"Input", "Output", "Auto"}};
};

class AssignmentTest : public test::RuntimeTest {
 protected:
  // The first touch creates the window and may log, for example its Load. Clearing afterwards
  // leaves each test's log with only its own entries.
  void SetUp() override {
    window.touch();
    log.clear();
  }
  SettingsWindow window{runtime, log};
};

// A row holds the value before, the value assigned, and whether Click is expected. Value 2 is
// included to show that changes between non-zero values count too.
struct BoxAssignment {
  int before;
  int assigned;
  bool runs_click;
};

// Rows get their names from the before/after pair, so each pair in the table must be distinct to
// keep test names unique.
std::string row_label(const BoxAssignment& row) {
  return "From" + test::spelled(std::to_string(row.before)) + "To" +
         test::spelled(std::to_string(row.assigned));
}
void PrintTo(const BoxAssignment& row, std::ostream* out) {
  *out << row_label(row);
}

const BoxAssignment kBoxAssignments[] = {
    {0, 1, true}, {1, 0, true}, {0, 2, true}, {2, 1, true}, {0, 0, false}, {1, 1, false},
};

class CheckBoxAssignment : public AssignmentTest,
                           public ::testing::WithParamInterface<BoxAssignment> {};

TEST_P(CheckBoxAssignment, RunsClickOnlyWhenTheValueChanges) {
  const BoxAssignment& c = GetParam();
  // This starting assignment may itself run Click, for example 0 to 2. The clear that follows
  // drops that entry.
  window.first.set_value(c.before);
  log.clear();

  // "before" and "after" are logged in the same event as the assignment, so an expected Click must
  // appear between them to show it ran nested rather than queued.
  ASSERT_TRUE(run_event([&] {
    log.push_back("before");
    window.first.set_value(c.assigned);
    log.push_back("after");
  }));

  EXPECT_EQ(window.first.value(), c.assigned);
  if (c.runs_click) {
    const std::string click = "first.Click value=" + std::to_string(c.assigned);
    EXPECT_THAT(log, ElementsAre("before", click, "after"));
  } else {
    EXPECT_THAT(log, ElementsAre("before", "after"));
  }
}

INSTANTIATE_TEST_SUITE_P(Assignment, CheckBoxAssignment, ::testing::ValuesIn(kBoxAssignments),
                         test::RowLabel{});

// First's Click assigns second, and second's Click runs before first's handler resumes. The middle
// log line shows this, and first then reads second as 1.
TEST_F(AssignmentTest, ClicksSetOffByClicksRunNestedInsideTheirCaller) {
  window.first.on_click = [this] {
    log.push_back("first.Click begins");
    window.second.set_value(1);
    log.push_back("first.Click ends, second=" + std::to_string(window.second.value()));
  };

  ASSERT_TRUE(run_event([&] { window.first.set_value(1); }));

  EXPECT_THAT(
      log, ElementsAre("first.Click begins", "second.Click value=1", "first.Click ends, second=1"));
}

struct EntryAssignment {
  int before;
  int assigned;
  bool runs_click;
};

std::string row_label(const EntryAssignment& row) {
  return "From" + test::spelled(std::to_string(row.before)) + "To" +
         test::spelled(std::to_string(row.assigned));
}
void PrintTo(const EntryAssignment& row, std::ostream* out) {
  *out << row_label(row);
}

// -1 is "no entry". Moving from none to an entry runs Click, and clearing a selection ({2, -1})
// runs Click with index -1.
const EntryAssignment kEntryAssignments[] = {
    {-1, 0, true},
    {0, 2, true},
    {2, -1, true},
    // Re-selecting the entry already selected runs nothing.
    {1, 1, false},
    {-1, -1, false},
};

class ListSelectorAssignment : public AssignmentTest,
                               public ::testing::WithParamInterface<EntryAssignment> {};

TEST_P(ListSelectorAssignment, RunsClickOnlyWhenTheEntryChanges) {
  const EntryAssignment& c = GetParam();
  // set_list_index returns whether the index was accepted. -1 is accepted here as a real value.
  ASSERT_TRUE(window.mode.set_list_index(c.before));
  log.clear();

  bool accepted = false;
  ASSERT_TRUE(run_event([&] {
    log.push_back("before");
    accepted = window.mode.set_list_index(c.assigned);
    log.push_back("after");
  }));

  EXPECT_TRUE(accepted);
  EXPECT_EQ(window.mode.list_index(), c.assigned);
  if (c.runs_click) {
    const std::string click = "mode.Click index=" + std::to_string(c.assigned);
    EXPECT_THAT(log, ElementsAre("before", click, "after"));
  } else {
    EXPECT_THAT(log, ElementsAre("before", "after"));
  }
}

INSTANTIATE_TEST_SUITE_P(Assignment, ListSelectorAssignment, ::testing::ValuesIn(kEntryAssignments),
                         test::RowLabel{});

// With three entries, count is 3. Each of -2, 3, 4, -1000 and 1000 is refused, leaves index 1
// selected and logs no Click.
TEST_F(AssignmentTest, ListSelectorRefusesAnIndexOutsideItsEntries) {
  ASSERT_TRUE(window.mode.set_list_index(1));
  const int count = static_cast<int>(window.mode.entries().size());
  for (int index : {-2, count, count + 1, -1000, 1000}) {
    SCOPED_TRACE(index);
    log.clear();
    EXPECT_FALSE(window.mode.set_list_index(index));
    EXPECT_EQ(window.mode.list_index(), 1);
    EXPECT_THAT(log, IsEmpty());
  }
}

// user_click toggles 0 to 1, then 1 to 0, with a Click each time. A second user_select(2) changes
// nothing and runs nothing, as a program assignment would.
TEST_F(AssignmentTest, UserActionsRunTheSameClickAsTheProgram) {
  window.first.user_click();
  window.first.user_click();
  window.mode.user_select(2);
  window.mode.user_select(2);  // the entry already selected

  EXPECT_THAT(log, ElementsAre("first.Click value=1", "first.Click value=0", "mode.Click index=2"));
}

// A fresh instance that SetUp has not touched, read before any assignment.
TEST_F(AssignmentTest, SelectorStartsWithNoEntrySelected) {
  SettingsWindow fresh{runtime, log};
  EXPECT_EQ(fresh.mode.list_index(), -1);
  EXPECT_EQ(fresh.first.value(), 0);
}

}  // namespace
}  // namespace ql::rt

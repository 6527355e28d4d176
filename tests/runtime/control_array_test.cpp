// Indexed control arrays: the members share one handler, which learns which member fired.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/model/control_array.h"
#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::member;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// With eight members, the loops below visit indexes 7, 4 and 1.
constexpr int kPoints = 8;

class PortWindow : public ProbeWindow {
 public:
  PortWindow(Runtime& runtime, EventLog& log) : ProbeWindow(runtime, log, window_named("Port")) {
    // One handler serves every member. It uses the index to read that member's own value.
    points.on_click([this](int index) {
      note("points.Click(" + std::to_string(index) +
           ") value=" + std::to_string(points[static_cast<std::size_t>(index)].value()));
    });
    // Setting key to 0 discards 'x', so user_key for it returns false; other keys pass through.
    entries.on_key_press([this](int index, int& key) {
      note("entries.KeyPress(" + std::to_string(index) + ") key=" + std::to_string(key));
      if (key == 'x') key = 0;
    });
  }

  // The factory is called once per index to build each member, named from "points" and that index.
  ControlArray<CheckBox> points{
      kPoints, [this](int i) { return std::make_unique<CheckBox>(*this, member("points", i)); }};
  ControlArray<TextBox> entries{
      2, [this](int i) { return std::make_unique<TextBox>(*this, member("entries", i), "", 0); }};
};

class ControlArrayTest : public test::RuntimeTest {
 protected:
  PortWindow window{runtime, log};
};

// No SetUp touches this window, so the first assignment creates it and "Port.Load" leads the log.
// Indexes 7, 4 and 1 go to 1, then the user's click sets member 4 back to 0.
TEST_F(ControlArrayTest, SharedClickHandlerReceivesTheIndexOfTheMemberThatFired) {
  ASSERT_TRUE(run_event([&] {
    for (int i = kPoints - 1; i >= 0; i -= 3)
      window.points[static_cast<std::size_t>(i)].set_value(1);
  }));
  window.points[4].user_click();

  std::vector<std::string> expected = {"Port.Load"};
  for (int i = kPoints - 1; i >= 0; i -= 3) {
    expected.push_back("points.Click(" + std::to_string(i) + ") value=1");
  }
  expected.push_back("points.Click(4) value=0");
  EXPECT_THAT(log, ElementsAreArray(expected));
}

TEST_F(ControlArrayTest, MembersAreNamedAfterTheArrayAndTheirIndex) {
  ASSERT_EQ(window.points.size(), static_cast<std::size_t>(kPoints));
  int expected_index = 0;
  for (const auto& point : window.points) {
    EXPECT_EQ(point->index(), expected_index);
    EXPECT_EQ(point->object_name(), "points_" + std::to_string(expected_index));
    ++expected_index;
  }
}

// '7' logs as 55 and 'x' as 120, because the handler logs the key before discarding it.
TEST_F(ControlArrayTest, SharedKeyPressHandlerReceivesTheIndexAndCanDiscardTheKey) {
  EXPECT_TRUE(window.entries[1].user_key('7'));
  EXPECT_FALSE(window.entries[0].user_key('x'));

  EXPECT_THAT(log, ElementsAre("entries.KeyPress(1) key=55", "entries.KeyPress(0) key=120"));
}

// operator[] checks its index and throws std::out_of_range for size, size + 1 and 2^40.
TEST_F(ControlArrayTest, AccessOutsideTheArrayIsCaughtInsteadOfReadingPastIt) {
  for (std::size_t index : {window.points.size(), window.points.size() + 1, std::size_t{1} << 40}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(window.points[index], std::out_of_range);
  }
}

// The handler for index 7 reads index 8, which throws. run_event still returns true, no Click(8)
// is logged, and the next event runs normally.
TEST_F(ControlArrayTest, HandlerIndexingOutsideTheArrayEndsOnlyThatEvent) {
  window.points.on_click([this](int index) {
    log.push_back("Click(" + std::to_string(index) + ")");
    window.points[static_cast<std::size_t>(index) + 1].set_value(1);
  });

  // The last member's handler reaches past the end: that event stops, the program goes on.
  EXPECT_TRUE(run_event([&] { window.points[kPoints - 1].set_value(1); }));
  EXPECT_TRUE(run_event([&] { log.push_back("next event"); }));

  EXPECT_THAT(log, ElementsAre("Port.Load", "Click(7)", "next event"));
}

}  // namespace
}  // namespace ql::rt

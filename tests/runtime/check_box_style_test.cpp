// Check box styles: an indicator (automatic drag mode) ignores the user's clicks but follows the
// program; a push-button style box is a check box drawn as a button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/runtime/runtime_test_support.h"

namespace ql::rt {
namespace {

using test::EventLog;
using test::named;
using test::ProbeWindow;
using test::window_named;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The KeyPress handler logs the key and sets it to 0. This discards the key, so user_key reports
// false.
class StatusWindow : public ProbeWindow {
 public:
  StatusWindow(Runtime& runtime, EventLog& log, CheckBoxStyle style)
      : ProbeWindow(runtime, log, window_named("Status")), box{*this, named("box"), style} {
    box.on_click = [this] { note("Click value=" + std::to_string(box.value())); };
    box.on_key_press = [this](int& key) {
      note("KeyPress " + std::to_string(key));
      key = 0;
    };
  }

  // Built in the constructor's initialiser list because it needs the style argument.
  CheckBox box;
};

class CheckBoxStyleTest : public test::RuntimeTest {};

// The parameter is the starting value, 0 or 1, and 1 - start is the other one.
class Indicator : public CheckBoxStyleTest, public ::testing::WithParamInterface<int> {};

TEST_P(Indicator, IgnoresTheUsersClicks) {
  const int start = GetParam();
  log.clear();
  StatusWindow window{runtime, log, {.push_button = false, .indicator = true}};
  window.box.set_value(start);
  log.clear();

  // Both user paths are tried, a click and a direct set. Neither changes the value nor runs Click.
  window.box.user_click();
  window.box.user_set_value(1 - start);

  EXPECT_EQ(window.box.value(), start);
  EXPECT_THAT(log, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(CheckBoxStyle, Indicator, ::testing::Values(0, 1),
                         [](const auto& row) { return "Value" + std::to_string(row.param); });

// Program assignment still changes the indicator and runs Click. The key 'a' (97) reaches
// KeyPress, whose handler zeroes it, so user_key returns false.
TEST_F(CheckBoxStyleTest, IndicatorFollowsTheProgramAndStillTakesKeys) {
  StatusWindow window{runtime, log, {.push_button = false, .indicator = true}};
  window.touch();
  log.clear();

  window.box.set_value(1);
  EXPECT_FALSE(window.box.user_key('a'));

  EXPECT_EQ(window.box.value(), 1);
  EXPECT_THAT(log, ElementsAre("Click value=1", "KeyPress 97"));
}

class ToggleBox : public CheckBoxStyleTest, public ::testing::WithParamInterface<bool> {};

// Two clicks give 0 to 1 to 0, user_set_value(1) gives 0 to 1, the repeat changes nothing, and
// set_value(0) gives 1 to 0. That makes four Clicks for either drawing style.
TEST_P(ToggleBox, TogglesAlikeDrawnAsAPushButtonOrPlain) {
  const bool push_button = GetParam();
  log.clear();
  StatusWindow window{runtime, log, {.push_button = push_button, .indicator = false}};
  window.touch();
  log.clear();

  window.box.user_click();
  window.box.user_click();
  window.box.user_set_value(1);
  window.box.user_set_value(1);  // already set: nothing runs
  window.box.set_value(0);

  EXPECT_EQ(window.box.value(), 0);
  EXPECT_THAT(log, ElementsAre("Click value=1", "Click value=0", "Click value=1", "Click value=0"));
}

INSTANTIATE_TEST_SUITE_P(CheckBoxStyle, ToggleBox, ::testing::Bool(), [](const auto& row) {
  return row.param ? std::string("PushButton") : std::string("Plain");
});

}  // namespace
}  // namespace ql::rt

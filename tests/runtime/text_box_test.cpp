// Text boxes: KeyPress sees every typed character and may discard it; Enter runs KeyPress but is
// not inserted; the maximum length limits typing, never the program.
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
using ::testing::ElementsAreArray;

constexpr int kDiscarded = 'x';

class EntryWindow : public ProbeWindow {
 public:
  EntryWindow(Runtime& runtime, EventLog& log, int max_length)
      : ProbeWindow(runtime, log, window_named("Entry")),
        value{*this, named("value"), "", max_length} {
    value.on_key_press = [this](int& key) {
      note("KeyPress " + std::to_string(key));
      if (key == kDiscarded) key = 0;
    };
  }

  TextBox value;
};

class TextBoxTest : public test::RuntimeTest {};

struct Typing {
  const char* typed;
  int max_length;  // 0: no limit
  const char* text;
};

std::string row_label(const Typing& row) {
  return "Typed" + test::spelled(row.typed) + "_Max" + std::to_string(row.max_length);
}
void PrintTo(const Typing& row, std::ostream* out) {
  *out << row_label(row);
}

const Typing kTypings[] = {
    {"123", 0, "123"},      {"1x2x", 0, "12"},  // a key set to 0 is discarded
    {"12\n3", 0, "123"},                        // Enter runs KeyPress and inserts nothing
    {"\r", 0, ""},                              // so does a carriage return
    {"123456", 4, "1234"},                      // typing stops at the maximum length
    {"12x345", 4, "1234"},                      // a discarded key does not count
    {"ab\ncd\n", 3, "abc"},
};

class TextBoxTyping : public TextBoxTest, public ::testing::WithParamInterface<Typing> {};

TEST_P(TextBoxTyping, RunsKeyPressPerCharacterAndInsertsWhatItAccepts) {
  const Typing& c = GetParam();
  EntryWindow window{runtime, log, c.max_length};
  window.touch();
  log.clear();

  window.value.user_type(c.typed);

  // KeyPress runs for every key typed, also those that end up not inserted.
  std::vector<std::string> expected;
  for (const char* key = c.typed; *key != '\0'; ++key) {
    const int code = *key == '\n' ? kKeyEnter : static_cast<unsigned char>(*key);
    expected.push_back("KeyPress " + std::to_string(code));
  }
  EXPECT_THAT(log, ElementsAreArray(expected));
  EXPECT_EQ(window.value.text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(TextBox, TextBoxTyping, ::testing::ValuesIn(kTypings), test::RowLabel{});

TEST_F(TextBoxTest, UserKeyReportsWhetherTheHandlerKeptTheCharacter) {
  EntryWindow window{runtime, log, 0};
  window.touch();

  EXPECT_TRUE(window.value.user_key('5'));
  EXPECT_TRUE(window.value.user_key(kKeyEnter));
  EXPECT_FALSE(window.value.user_key(kDiscarded));
}

TEST_F(TextBoxTest, ProgramAssignmentIgnoresTheMaximumLength) {
  EntryWindow window{runtime, log, 2};
  window.value.set_text("123456");
  EXPECT_EQ(window.value.text(), "123456");

  // A box already past its maximum takes no more typing.
  window.value.user_type("7");
  EXPECT_EQ(window.value.text(), "123456");
}

TEST_F(TextBoxTest, TypingAppendsToTheTextTheBoxAlreadyHolds) {
  EntryWindow window{runtime, log, 5};
  window.value.set_text("12");
  window.value.user_type("3456");
  EXPECT_EQ(window.value.text(), "12345");
}

}  // namespace
}  // namespace ql::rt

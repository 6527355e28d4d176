// Names for the rows of parameterised tests, so that a failing row says which one it is and runs
// alone: --gtest_filter='*SetTimer*/65535_Tc1AndEnableIrq'.
//
//   INSTANTIATE_TEST_SUITE_P(TimerWindow, SetTimer, ::testing::ValuesIn(set_timer_cases()),
//                            test::RowLabel{});
//
// Rows whose name would repeat another's make GoogleTest stop at start-up with "Duplicate
// parameterized test name", so no row hides another.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql::test {

// A description made into a test name: its words, each starting with a capital, and the signs
// that matter in numbers spelt out ("-1.5 with tc1" -> "Minus1Point5WithTc1"). Empty: "Empty".
inline std::string row_name(std::string_view description) {
  std::string name;
  bool word_start = true;
  for (std::size_t i = 0; i < description.size(); ++i) {
    const auto c = static_cast<unsigned char>(description[i]);
    const bool digit_next =
        i + 1 < description.size() && std::isdigit(static_cast<unsigned char>(description[i + 1]));
    if (std::isalnum(c)) {
      name += static_cast<char>(word_start ? std::toupper(c) : c);
      word_start = false;
      continue;
    }
    if (c == '\'') continue;  // "card's" stays one word
    if (c == '-' && digit_next) name += "Minus";
    if (c == '+' && digit_next) name += "Plus";
    if (c == '.' && digit_next) name += "Point";
    word_start = true;
  }
  return name.empty() ? "Empty" : name;
}

// A text given to the program made into a test name, every character spelt out so that texts
// that differ only in blanks or signs get different names (" 12" -> "Blank12", "" -> "Empty").
inline std::string spelled(std::string_view text) {
  std::string name;
  for (const char character : text) {
    const auto c = static_cast<unsigned char>(character);
    if (std::isalnum(c)) {
      name += character;
      continue;
    }
    switch (character) {
      case ' ':
        name += "Blank";
        break;
      case '\t':
        name += "Tab";
        break;
      case '\n':
        name += "Newline";
        break;
      case '\r':
        name += "Return";
        break;
      case '-':
        name += "Minus";
        break;
      case '+':
        name += "Plus";
        break;
      case '.':
        name += "Point";
        break;
      case ',':
        name += "Comma";
        break;
      case '&':
        name += "Amp";
        break;
      case '\'':
        name += "Quote";
        break;
      default:
        name += "Char" + std::to_string(static_cast<int>(c));
        break;
    }
  }
  return name.empty() ? "Empty" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a row type that has a row_label(row)
// function beside it (found by argument-dependent lookup). The same function serves the row's
// PrintTo, so that GoogleTest's messages name the row the same way:
//
//   std::string row_label(const PortWord& row) { return "Word" + spelled(...); }
//   void PrintTo(const PortWord& row, std::ostream* out) { *out << row_label(row); }
struct RowLabel {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return row_label(info.param);
  }
};

}  // namespace ql::test

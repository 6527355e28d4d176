// The names of the programs: each one's executable, its version line and the start of every
// message it writes to stderr, so that a message in a terminal or a service log says where it
// came from. Code that serves more than one program (launch/) takes the name from its caller.
#pragma once

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kPanelProgramName = "ql60258-panel";
inline constexpr std::string_view kSelftestProgramName = "ql60258-selftest";
inline constexpr std::string_view kIoToolProgramName = "ql60258-io";

// A message for stderr: the program's name, ": " and the text (no line end), as in
// "ql60258-panel: --simulate: '48' is not a card number from 0 to 47".
inline std::string diagnostic(std::string_view program, std::string_view text) {
  std::string message(program);
  message += ": ";
  message += text;
  return message;
}

}  // namespace ql

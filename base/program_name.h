// The name of the panel program: its executable, its version line and the start of every message
// it writes to stderr, so that a message in a terminal or a service log says where it came from.
#pragma once

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kProgramName = "ql60258-panel";

// A message for stderr: "ql60258-panel: " and the text (no line end).
inline std::string diagnostic(std::string_view text) {
  std::string message(kProgramName);
  message += ": ";
  message += text;
  return message;
}

}  // namespace ql

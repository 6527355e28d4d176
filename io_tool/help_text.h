// The io tool's --help texts: the whole tool's, and one for each command. They are complete
// enough to be the manual page (help2man reads them): usage lines, what each option does, the
// exit statuses and examples.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql::io {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

std::string tool_help();

// The help of a command named as on the command line ("get", "irq count", "irq", "timer");
// nothing for a name that is no command.
std::optional<std::string> command_help(std::string_view command);

std::string version_text();

}  // namespace ql::io

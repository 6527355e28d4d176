// Where the simulated cards' driver library lives beside the programs. It is installed in a folder
// of its own (lib/<multiarch>/ql60258/libQL60258.so), off the system's library search path, so it
// can never stand in for the vendor's library by accident; a program finds it from its own
// location, never through the current directory or an environment variable. The build tree lays
// the library out the same way relative to the programs, so the rule holds there too.
#pragma once

#include <filesystem>
#include <optional>

namespace ql::launch {

// The library's path relative to the programs' folder, as the build configured it
// ("../lib/x86_64-linux-gnu/ql60258/libQL60258.so" for an installation under /usr).
std::filesystem::path simulated_library_from_programs();

// The simulated cards' library beside programs in `program_folder`, made normal and absolute;
// nothing when no such regular file is there.
std::optional<std::filesystem::path> simulated_library_beside(
    const std::filesystem::path& program_folder);

// The same for the running program, whose folder /proc/self/exe gives; nothing when the folder
// cannot be read or the library is not there.
std::optional<std::filesystem::path> simulated_library_of_this_program();

}  // namespace ql::launch

/*
 * Finds the simulated cards' library from the running program's own folder, using the relative
 * path that the build fixes in QL_SIM_LIBRARY_FROM_PROGRAMS.
 */
#include "launch/simulated_library.h"

#include <system_error>

#ifndef QL_SIM_LIBRARY_FROM_PROGRAMS
#error "QL_SIM_LIBRARY_FROM_PROGRAMS: the build gives the library's path relative to the programs"
#endif

namespace ql::launch {

std::filesystem::path simulated_library_from_programs() {
  return QL_SIM_LIBRARY_FROM_PROGRAMS;
}

std::optional<std::filesystem::path> simulated_library_beside(
    const std::filesystem::path& program_folder) {
  std::error_code error;
  const std::filesystem::path candidate = std::filesystem::absolute(
      (program_folder / simulated_library_from_programs()).lexically_normal(), error);
  // Any filesystem error gives nothing, including one raised while testing the file, as does a
  // candidate that is not a regular file.
  if (error || !std::filesystem::is_regular_file(candidate, error) || error) return std::nullopt;
  return candidate;
}

std::optional<std::filesystem::path> simulated_library_of_this_program() {
  std::error_code error;
  // On Linux this link names the running executable itself.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return std::nullopt;
  return simulated_library_beside(program.parent_path());
}

}  // namespace ql::launch

// The shape of a driver call trace line, for the code that reads traces back.
//
//   QL60258_point_set(5, 2, 3, 1) = 0
//   irq: QL60258_IRQ_status_read(3, 0, &1) = 0
//
// A line starts with kIrqMark when the call came from a thread other than the one that set the
// trace up (the driver's interrupt thread, in the program).
#pragma once

#include <string_view>

namespace ql {

inline constexpr std::string_view kIrqMark = "irq: ";

inline bool is_irq_line(std::string_view line) {
  return line.starts_with(kIrqMark);
}

// The routine name of a trace line ("QL60258_point_set" in both examples' forms).
inline std::string_view traced_routine(std::string_view line) {
  if (is_irq_line(line)) line.remove_prefix(kIrqMark.size());
  return line.substr(0, line.find('('));
}

// Whether a trace line is a call to a routine whose name starts with `routine_prefix`: a whole
// name ("QL60258_config_set") or the start of a family of routines ("QL60258_IRQ_"). An "irq: "
// mark does not count as part of the name.
inline bool is_call_to(std::string_view line, std::string_view routine_prefix) {
  return traced_routine(line).starts_with(routine_prefix);
}

}  // namespace ql

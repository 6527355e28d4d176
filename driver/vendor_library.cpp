/*
 * Loads the driver library and forwards each CardDriver routine to its exported address.
 * load_vendor_library turns the user's choice into the text for dlopen and opens the library. It
 * then looks up every name of kRoutineNames in order and refuses the library if any lookup is
 * null. Only when all 24 are found does it build a VendorLibrary, which takes both the open
 * library and the address table. Each override passes its routine's compile-time index to call<>,
 * which casts the stored address to a function type made from the forwarded argument types.
 */
#include "driver/vendor_library.h"

#include <cstddef>

#include "driver/routine_index.h"

namespace ql {
namespace {

using Addresses = std::array<void*, kRoutineNames.size()>;

// Calls routine `Index` with the C signature made of the argument types, which are exactly the
// widths of the library's interface (16-bit card and values, 32-bit time constant and register
// value, cell pointers, the interrupt routine).
template <std::size_t Index, typename... Args>
Status32 call(const Addresses& routines, Args... args) {
  using Routine = Status32 (*)(Args...);
  // The function type comes from the argument types deduced at the call site, so each override
  // must pass values of exactly the interface widths. For example, timer_set passes CardNo and
  // std::int32_t, giving Status32 (*)(std::int16_t, std::int32_t).
  return reinterpret_cast<Routine>(routines[Index])(args...);
}

// {"QL60258_close", "QL60258_info"} gives "QL60258_close, QL60258_info"; an empty list gives "".
std::string join(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// missing_routines stays empty for kLibraryNotOpened and is filled only for kMissingRoutines.
Failure<LoadError> failed(LoadFailure failure, std::string message,
                          std::vector<std::string> missing_routines = {}) {
  return Failure{LoadError{failure, std::move(message), std::move(missing_routines)}};
}

}  // namespace

std::string library_file_for(const std::optional<std::string>& user_path) {
  if (!user_path) return kDefaultLibraryName;
  // dlopen treats a name without a slash as a library name to search for; "./" keeps a user's
  // file name pointing at the current directory and nowhere else.
  if (user_path->find('/') == std::string::npos) return "./" + *user_path;
  // "drv/libQL60258.so" and "/opt/libQL60258.so" already contain a slash and pass unchanged, while
  // "libQL60258.so" from the user becomes "./libQL60258.so".
  return *user_path;
}

LoadResult load_vendor_library(const std::optional<std::string>& user_path) {
  // Refused here because library_file_for would turn "" into "./", a directory rather than a
  // library file.
  if (user_path && user_path->empty()) {
    return failed(LoadFailure::kLibraryNotOpened,
                  "cannot open the QL60258 driver library: the given path is empty");
  }
  const std::string file = library_file_for(user_path);
  Result<SharedLibrary> opened = SharedLibrary::open(file);
  if (!opened) {
    return failed(LoadFailure::kLibraryNotOpened,
                  "cannot open the QL60258 driver library \"" + file + "\": " + opened.error());
  }

  // Value-initialized to null; the loop overwrites every slot.
  Addresses routines{};
  std::vector<std::string> missing;
  // The loop does not stop at the first absent name, so the error lists every missing routine in
  // interface order.
  for (std::size_t i = 0; i < kRoutineNames.size(); ++i) {
    const std::string name(kRoutineNames[i]);
    routines[i] = opened->symbol(name);
    if (routines[i] == nullptr) missing.push_back(name);
  }
  if (!missing.empty()) {
    // With two missing this reads "lacks the routines: QL60258_timer_start, QL60258_timer_stop";
    // with one, "lacks the routine: " and the name.
    std::string error = "the QL60258 driver library \"" + file + "\" lacks the routine" +
                        (missing.size() == 1 ? ": " : "s: ") + join(missing);
    return failed(LoadFailure::kMissingRoutines, std::move(error), std::move(missing));
  }

  // The constructor is private and this function is its friend. Moving the SharedLibrary hands
  // over the handle, so the library closes only when the VendorLibrary is destroyed, after its
  // last call through routines_.
  return std::unique_ptr<VendorLibrary>(new VendorLibrary(std::move(opened).value(), routines));
}

Status32 VendorLibrary::QL60258_initial() {
  // routine_index is consteval, so the index is fixed at compile time and a misspelt name does not
  // build; here it is 0.
  return call<routine_index("QL60258_initial")>(routines_);
}

Status32 VendorLibrary::QL60258_close() {
  return call<routine_index("QL60258_close")>(routines_);
}

Status32 VendorLibrary::QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) {
  return call<routine_index("QL60258_info")>(routines_, card, a, b);
}

Status32 VendorLibrary::QL60258_config_read(CardNo card, std::int16_t* word) {
  return call<routine_index("QL60258_config_read")>(routines_, card, word);
}

Status32 VendorLibrary::QL60258_config_set(CardNo card, std::int16_t word) {
  return call<routine_index("QL60258_config_set")>(routines_, card, word);
}

Status32 VendorLibrary::QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) {
  return call<routine_index("QL60258_port_read")>(routines_, card, port, value);
}

Status32 VendorLibrary::QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) {
  return call<routine_index("QL60258_port_set")>(routines_, card, port, value);
}

Status32 VendorLibrary::QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                                           std::int16_t* state) {
  return call<routine_index("QL60258_point_read")>(routines_, card, port, bit, state);
}

Status32 VendorLibrary::QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                                          std::int16_t state) {
  return call<routine_index("QL60258_point_set")>(routines_, card, port, bit, state);
}

Status32 VendorLibrary::QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                                  std::int16_t setting) {
  return call<routine_index("QL60258_debounce_time_set")>(routines_, card, port, setting);
}

Status32 VendorLibrary::QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                                   std::int16_t* setting) {
  return call<routine_index("QL60258_debounce_time_read")>(routines_, card, port, setting);
}

Status32 VendorLibrary::QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) {
  return call<routine_index("QL60258_IRQ_mask_set")>(routines_, card, source, mask);
}

Status32 VendorLibrary::QL60258_IRQ_mask_read(CardNo card, std::int16_t source,
                                              std::int16_t* mask) {
  return call<routine_index("QL60258_IRQ_mask_read")>(routines_, card, source, mask);
}

Status32 VendorLibrary::QL60258_IRQ_status_read(CardNo card, std::int16_t item,
                                                std::int16_t* value) {
  return call<routine_index("QL60258_IRQ_status_read")>(routines_, card, item, value);
}

Status32 VendorLibrary::QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) {
  return call<routine_index("QL60258_IRQ_polarity_set")>(routines_, card, polarity);
}

Status32 VendorLibrary::QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) {
  return call<routine_index("QL60258_IRQ_polarity_read")>(routines_, card, polarity);
}

// The interrupt routine travels as a real function pointer, so the deduced C signature takes a
// pointer in this place, not a 32-bit integer.
Status32 VendorLibrary::QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) {
  return call<routine_index("QL60258_IRQ_process_link")>(routines_, card, routine);
}

Status32 VendorLibrary::QL60258_IRQ_enable(CardNo card, std::int32_t* cell) {
  return call<routine_index("QL60258_IRQ_enable")>(routines_, card, cell);
}

Status32 VendorLibrary::QL60258_IRQ_disable(CardNo card) {
  return call<routine_index("QL60258_IRQ_disable")>(routines_, card);
}

Status32 VendorLibrary::QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) {
  return call<routine_index("QL60258_TC_read")>(routines_, card, reg, value);
}

Status32 VendorLibrary::QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) {
  return call<routine_index("QL60258_TC_set")>(routines_, card, reg, value);
}

Status32 VendorLibrary::QL60258_timer_set(CardNo card, std::int32_t time_constant) {
  return call<routine_index("QL60258_timer_set")>(routines_, card, time_constant);
}

Status32 VendorLibrary::QL60258_timer_start(CardNo card) {
  return call<routine_index("QL60258_timer_start")>(routines_, card);
}

Status32 VendorLibrary::QL60258_timer_stop(CardNo card) {
  return call<routine_index("QL60258_timer_stop")>(routines_, card);
}

}  // namespace ql

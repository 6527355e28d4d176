// The QL60258 driver library loaded at run time, its routines found by their exported names.
//
// The library is the card vendor's (or the simulated cards' libQL60258.so). Loading resolves all
// 24 routines at once, so a library that lacks any of them is refused before the first call
// instead of failing later in the middle of a window's handler.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "driver/card_driver.h"
#include "driver/shared_library.h"

namespace ql {

// The library's file name; without a user's path it is found through the system's library
// search (LD_LIBRARY_PATH, the loader cache, the standard directories), never in the current
// directory.
inline constexpr const char* kDefaultLibraryName = "libQL60258.so";

// The text handed to dlopen for a user's choice. No choice: the bare default name. A user's path
// is always a file path: one without a slash is taken relative to the current directory, so it
// never triggers the library search.
std::string library_file_for(const std::optional<std::string>& user_path);

class VendorLibrary;

enum class LoadFailure {
  kLibraryNotOpened,  // no such file, not a loadable library, or its dependencies missing
  kMissingRoutines,   // the library was opened but does not export every routine
};

struct LoadError {
  LoadFailure failure;
  std::string message;                        // names the library file and what went wrong
  std::vector<std::string> missing_routines;  // with kMissingRoutines, in interface order
};

// The loaded library (never null), or why there is none.
using LoadResult = Result<std::unique_ptr<VendorLibrary>, LoadError>;

// Loads the driver library (see library_file_for). Never throws; every failure is in the result.
LoadResult load_vendor_library(const std::optional<std::string>& user_path = std::nullopt);

class VendorLibrary final : public CardDriver {
 public:
  // The text the library was opened with.
  const std::string& file() const { return library_.file(); }
  // The full path of the library file actually loaded (SharedLibrary::path).
  const std::string& path() const { return library_.path(); }

  Status32 QL60258_initial() override;
  Status32 QL60258_close() override;
  Status32 QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) override;
  Status32 QL60258_config_read(CardNo card, std::int16_t* word) override;
  Status32 QL60258_config_set(CardNo card, std::int16_t word) override;
  Status32 QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) override;
  Status32 QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) override;
  Status32 QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                              std::int16_t* state) override;
  Status32 QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                             std::int16_t state) override;
  Status32 QL60258_debounce_time_set(CardNo card, std::int16_t port, std::int16_t setting) override;
  Status32 QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                      std::int16_t* setting) override;
  Status32 QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) override;
  Status32 QL60258_IRQ_mask_read(CardNo card, std::int16_t source, std::int16_t* mask) override;
  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override;
  Status32 QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) override;
  Status32 QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) override;
  Status32 QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) override;
  Status32 QL60258_IRQ_enable(CardNo card, std::int32_t* cell) override;
  Status32 QL60258_IRQ_disable(CardNo card) override;
  Status32 QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) override;
  Status32 QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) override;
  Status32 QL60258_timer_set(CardNo card, std::int32_t time_constant) override;
  Status32 QL60258_timer_start(CardNo card) override;
  Status32 QL60258_timer_stop(CardNo card) override;

 private:
  using RoutineAddresses = std::array<void*, kRoutineNames.size()>;

  friend LoadResult load_vendor_library(const std::optional<std::string>& user_path);
  VendorLibrary(SharedLibrary library, const RoutineAddresses& routines)
      : library_(std::move(library)), routines_(routines) {}

  SharedLibrary library_;
  RoutineAddresses routines_;  // in kRoutineNames order, all non-null
};

}  // namespace ql

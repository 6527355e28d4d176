// libQL60258.so: the 24 routines under their C names, over the hosted cards.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/card_driver.h"
#include "simulator/status_codes.h"

namespace ql::sim {
namespace {

// Loads the simulator shared library with dlopen and checks that every name in kRoutineNames
// resolves. It then calls eight routines through function pointers typed by hand, to check that
// the hosted cards are the ones listed in QL60258_SIM_CARDS. Library owns the handle, closes it on
// destruction and looks routines up with dlsym. The environment variable is set before the library
// is loaded, so the first routine call already sees it.
class Library {
 public:
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency makes dlopen fail here and
  // loaded() return false; RTLD_LOCAL keeps the library's symbols out of the scope used to resolve
  // later loads.
  Library() : handle_(dlopen(QL_SIM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  // Not copyable, so the handle is closed only once.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Function>
  Function* routine(std::string_view name) const {
    // dlsym needs a NUL-terminated name, hence the std::string copy; a name the library does not
    // export gives nullptr.
    return reinterpret_cast<Function*>(dlsym(handle_, std::string(name).c_str()));
  }

 private:
  void* handle_;
};

// One test for the whole library: its cards are chosen once, at the first call.
TEST(SharedLibrary, ExportsEveryRoutineAndHostsTheCardsOfTheEnvironment) {
  ASSERT_EQ(setenv("QL60258_SIM_CARDS", "4, 9", 1), 0);
  Library library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  for (std::string_view name : kRoutineNames) {
    // This checks presence only; the void pointer is never called.
    EXPECT_NE(library.routine<void>(name), nullptr) << name;
  }

  auto initial = library.routine<std::int32_t()>("QL60258_initial");
  auto close = library.routine<std::int32_t()>("QL60258_close");
  auto info =
      library.routine<std::int32_t(std::int16_t, std::int32_t*, std::int32_t*)>("QL60258_info");
  auto config_set = library.routine<std::int32_t(std::int16_t, std::int16_t)>("QL60258_config_set");
  auto point_set =
      library.routine<std::int32_t(std::int16_t, std::int16_t, std::int16_t, std::int16_t)>(
          "QL60258_point_set");
  auto point_read =
      library.routine<std::int32_t(std::int16_t, std::int16_t, std::int16_t, std::int16_t*)>(
          "QL60258_point_read");
  auto timer_set = library.routine<std::int32_t(std::int16_t, std::int32_t)>("QL60258_timer_set");
  auto tc_read =
      library.routine<std::int32_t(std::int16_t, std::int16_t, std::int32_t*)>("QL60258_TC_read");
  ASSERT_TRUE(initial && close && info && config_set && point_set && point_read && timer_set &&
              tc_read);

  std::int32_t a = 0;
  std::int32_t b = 0;
  // Before initial, even a hosted card answers kNotInitialised; afterwards card 0, which is not in
  // the list, gives kNoSuchCard.
  EXPECT_EQ(info(9, &a, &b), kNotInitialised);
  ASSERT_EQ(initial(), kSuccess);
  EXPECT_EQ(info(0, &a, &b), kNoSuchCard);
  EXPECT_EQ(info(4, &a, &b), kSuccess);
  EXPECT_EQ(info(9, &a, &b), kSuccess);

  ASSERT_EQ(config_set(9, 1 << 5), kSuccess);
  ASSERT_EQ(point_set(9, 5, 7, 1), kSuccess);
  std::int16_t state = -1;
  ASSERT_EQ(point_read(9, 2, 7, &state), kSuccess);
  EXPECT_EQ(state, 1);

  // -2 goes in and comes back as the same int32, so a negative preload crosses the C interface
  // unchanged.
  ASSERT_EQ(timer_set(4, -2), kSuccess);
  std::int32_t preload = 0;
  ASSERT_EQ(tc_read(4, kTcPreload, &preload), kSuccess);
  EXPECT_EQ(preload, -2);
  EXPECT_EQ(close(), kSuccess);
}

}  // namespace
}  // namespace ql::sim

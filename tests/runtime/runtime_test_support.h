// Helpers shared by the window-model tests: layouts by name, a log of what ran, a window that
// reports its Load and Unload, and a fixture that owns a runtime on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/model/controls.h"
#include "runtime/model/window.h"
#include "runtime/testing/test_backend.h"

namespace ql::test {

using EventLog = std::vector<std::string>;

inline rt::Layout named(std::string name, std::string caption = {}) {
  rt::Layout layout;
  layout.name = std::move(name);
  layout.caption = std::move(caption);
  return layout;
}

inline rt::Layout member(std::string name, int index) {
  rt::Layout layout;
  layout.name = std::move(name);
  layout.index = index;
  return layout;
}

inline rt::WindowLayout window_named(std::string name, bool main = false) {
  rt::WindowLayout layout;
  layout.name = std::move(name);
  layout.caption = layout.name;
  layout.main = main;
  return layout;
}

// A window that writes "<name>.Load" / "<name>.Unload" to the log when those run, then runs
// whatever the test hooked in.
class ProbeWindow : public rt::Window {
 public:
  ProbeWindow(rt::Runtime& runtime, EventLog& log, rt::WindowLayout layout)
      : rt::Window(runtime, std::move(layout)), log_(log) {}

  std::function<void()> on_load;
  std::function<void()> on_unload;

 protected:
  void Load() override {
    note(name() + ".Load");
    if (on_load) on_load();
  }
  void Unload() override {
    note(name() + ".Unload");
    if (on_unload) on_unload();
  }
  void note(std::string entry) { log_.push_back(std::move(entry)); }

 private:
  EventLog& log_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  // Runs an event the way the front end does; false when the program has ended.
  bool run_event(const std::function<void()>& event) { return runtime.dispatch(event); }
  // "what@ms": an entry stamped with the virtual time it was written at.
  std::string stamped(std::string_view what) const {
    return std::string(what) + "@" + std::to_string(clock.now_ms());
  }

  rt::TestBackend backend;
  rt::Runtime& runtime = backend.runtime;
  rt::VirtualClock& clock = backend.clock;
  rt::RecordingMessages& messages = backend.messages;
  EventLog log;
};

}  // namespace ql::test

// A runtime wired to the test back end: a virtual clock and a recording message box.
#pragma once

#include "runtime/model/runtime.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"

namespace ql::rt {

struct TestBackend {
  VirtualClock clock;
  RecordingMessages messages;
  Runtime runtime{clock, messages};
};

}  // namespace ql::rt

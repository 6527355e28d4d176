// A trace file that can no longer be written while the panel runs: said once on stderr and in the
// main window's error display, no more lines attempted, and the panel goes on as before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/trace_setup.h"
#include "driver/call_trace.h"
#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "tests/support/refusing_trace_sink.h"
#include "tests/support/test_time.h"
#include "tests/support/traced_cards.h"
#include "windows/main/frm_main.h"
#include "windows/panel_assembly.h"

namespace ql::app {
namespace {

using ::testing::IsEmpty;

// The panel as the program builds it with --trace: the trace in front of the cards (whose own
// memory trace, behind it, shows every call still reaching them).
struct TracedPanel {
  TracedPanel() { report_trace_failures(file_trace, assembly.panel().main()); }

  test::TracedCards cards;
  test::RefusingTraceSink file;
  TracingDriver file_trace{cards.driver, file};
  rt::VirtualClock window_clock;
  rt::RecordingMessages messages;
  PanelAssembly assembly{window_clock, messages, file_trace};
  test::TestTime time{*cards.clock, window_clock, &cards.sim};
};

TEST(TraceFailure, IsSaidOnceAndThePanelRunsOnUntraced) {
  TracedPanel p;
  ASSERT_TRUE(p.assembly.start());
  FrmMain& main = p.assembly.panel().main();
  const std::size_t written = p.file.lines().size();
  p.file.refuse_after(written + 10);  // the disk fills up a few calls later

  ::testing::internal::CaptureStderr();
  p.time.advance(1000);
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(said,
            "ql60258-panel: cannot write the test trace: disk full; the panel runs on without a "
            "trace\n");
  EXPECT_EQ(main.error.caption_now(), "Trace stopped: disk full");
  // Until the next error report replaces it: the display's own 5 s clearing is off for it.
  EXPECT_FALSE(main.Timer2.enabled_now());
  EXPECT_EQ(p.file.lines().size(), written + 10);
  EXPECT_THAT(p.messages.prompts, IsEmpty());

  // The panel goes on: the monitor still reads every point, nothing more is said.
  p.cards.trace.clear();
  ::testing::internal::CaptureStderr();
  p.time.advance(6000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p.cards.trace.count_for("QL60258_point_read"), 30u * kPointCount);
  EXPECT_EQ(main.error.caption_now(), "Trace stopped: disk full");
  EXPECT_FALSE(p.assembly.runtime().ended());
}

}  // namespace
}  // namespace ql::app

/*
 * Tests TracingDriver, which hands each CardDriver call on to an inner driver and writes one line
 * per call to a trace sink, together with traced_routine, is_irq_line, MemoryTraceSink and
 * FileTraceSink. A RecordingFakeDriver sits beneath the tracing driver: the test sets the fake's
 * answer and out-cell fill with answer_with, calls through TracingDriver, and then compares the
 * sink's lines and the fake's received calls. The parameterised test runs each row of
 * every_routine() this way, indexed by kRoutineNames. The file tests write through FileTraceSink
 * and read the file back after each call.
 */
#include "driver/call_trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/driver/recording_fake_driver.h"
#include "tests/driver/routine_calls.h"
#include "tests/support/row_names.h"
#include "tests/support/temp_directory.h"

namespace ql {
namespace {

using test::ReceivedCall;
using test::RecordingFakeDriver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using test::every_routine;
using test::TraceCase;
using test::routine_calls::irq_service;

// The parameter range below is kRoutineNames.size(), so the table must hold exactly one row per
// name.
TEST(TracingDriver, TheRoutineTableFollowsTheInterface) {
  EXPECT_EQ(every_routine().size(), kRoutineNames.size());
}

// Routine i of the interface (and of every_routine()).
class TracedRoutine : public ::testing::TestWithParam<std::size_t> {};

// One routine: the status the fake answers must come back unchanged, the sink must hold exactly
// one line and the fake exactly one call.
TEST_P(TracedRoutine, WritesOneLineAndPassesTheCallOn) {
  const std::size_t i = GetParam();
  const std::vector<TraceCase> cases = every_routine();
  // Stops here if the table is shorter than the name list, instead of indexing past its end.
  ASSERT_LT(i, cases.size());
  const TraceCase& c = cases[i];
  // The table follows the interface, so the traced names line up with the exported names.
  EXPECT_EQ(traced_routine(c.line), kRoutineNames[i]);

  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);
  // Set before the call, so the traced out-cells show the fake's fill rather than the case's
  // starting values.
  fake.answer_with(c.status, c.fill);

  EXPECT_EQ(c.call(tracing), c.status);
  EXPECT_THAT(sink.lines(), ElementsAre(c.line));
  EXPECT_THAT(fake.received(), ElementsAre(c.received));
}

// Each instance is named after its routine through row_name, so a failure reports the routine, not
// just an index.
INSTANTIATE_TEST_SUITE_P(TracingDriver, TracedRoutine,
                         ::testing::Range(std::size_t{0}, kRoutineNames.size()),
                         [](const auto& row) { return test::row_name(kRoutineNames[row.param]); });

TEST(TracingDriver, OutCellsReachTheCaller) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);
  // QL60258_IRQ_enable's single cell counts as a first 32-bit cell, so link_cell gets first32
  // (123456) as well.
  fake.answer_with(0, {.cell16 = 6, .first32 = 123456, .second32 = -5});

  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int16_t state = 0;
  std::int32_t link_cell = 0;
  tracing.QL60258_info(0, &a, &b);
  tracing.QL60258_point_read(0, 0, 0, &state);
  tracing.QL60258_IRQ_enable(0, &link_cell);

  EXPECT_EQ(a, 123456);
  EXPECT_EQ(b, -5);
  EXPECT_EQ(state, 6);
  EXPECT_EQ(link_cell, 123456);
}

TEST(TracingDriver, HandsTheInterruptRoutineOnUnchanged) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);

  // The fake must receive the very same function pointer, not one the tracer substitutes.
  tracing.QL60258_IRQ_process_link(1, irq_service);

  EXPECT_EQ(fake.linked_routine(), &irq_service);
}

// A null out-cell is traced as "&null" and a null routine as "null"; b beside it still shows the
// fake's 8.
TEST(TracingDriver, ShowsNullCellsAndNullRoutine) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);
  fake.answer_with(0, {.first32 = 4, .second32 = 8});

  std::int32_t b = 0;
  tracing.QL60258_info(0, nullptr, &b);
  tracing.QL60258_point_read(0, 1, 2, nullptr);
  tracing.QL60258_IRQ_process_link(0, nullptr);

  EXPECT_THAT(sink.lines(), ElementsAre("QL60258_info(0, &null, &8) = 0",
                                        "QL60258_point_read(0, 1, 2, &null) = 0",
                                        "QL60258_IRQ_process_link(0, null) = 0"));
}

// The owning constructor takes the driver by unique_ptr and the sink by shared_ptr; inner() must
// still return the driver that was moved in.
TEST(TracingDriver, OwningFormKeepsDriverAndSinkAlive) {
  auto fake = std::make_unique<RecordingFakeDriver>();
  RecordingFakeDriver& fake_view = *fake;
  auto sink = std::make_shared<MemoryTraceSink>();
  TracingDriver tracing(std::move(fake), sink);

  tracing.QL60258_timer_start(4);

  EXPECT_EQ(&tracing.inner(), &fake_view);
  EXPECT_THAT(fake_view.received(), ElementsAre(ReceivedCall{"QL60258_timer_start", {4}}));
  EXPECT_THAT(sink->lines(), ElementsAre("QL60258_timer_start(4) = 0"));
}

// A leading "irq: " marks a call from a thread other than the owner; traced_routine skips the mark
// and stops before the opening parenthesis.
TEST(TraceLine, FindsTheRoutineNameWithAndWithoutIrqMark) {
  struct Case {
    std::string_view line;
    std::string_view routine;
    bool irq;
  };
  const Case cases[] = {
      {"QL60258_initial() = 0", "QL60258_initial", false},
      {"QL60258_point_set(5, 2, 3, 1) = 0", "QL60258_point_set", false},
      {"irq: QL60258_IRQ_status_read(3, 0, &1) = 0", "QL60258_IRQ_status_read", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(traced_routine(c.line), c.routine);
    EXPECT_EQ(is_irq_line(c.line), c.irq);
  }
}

class MemoryTraceSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four lines, one carrying the irq mark, shared by the sink tests below.
    for (const char* line :
         {"QL60258_point_set(0, 0, 0, 1) = 0", "QL60258_point_read(0, 0, 0, &1) = 0",
          "irq: QL60258_point_read(0, 0, 1, &0) = 0", "QL60258_IRQ_enable(0, &0) = 0"}) {
      sink.write_line(line);
    }
  }
  MemoryTraceSink sink;
};

TEST_F(MemoryTraceSinkTest, FiltersByRoutinePrefixIgnoringTheIrqMark) {
  EXPECT_THAT(sink.lines_for("QL60258_point_read"),
              ElementsAre("QL60258_point_read(0, 0, 0, &1) = 0",
                          "irq: QL60258_point_read(0, 0, 1, &0) = 0"));
  // Matching is by prefix of the routine name: "QL60258_point_" covers the two point reads and the
  // point set, 3 in all.
  EXPECT_EQ(sink.count_for("QL60258_point_"), 3u);
  EXPECT_EQ(sink.count_for("QL60258_IRQ_"), 1u);
  EXPECT_EQ(sink.count_for("QL60258_timer_"), 0u);
  // The mark is not part of the routine name, so "irq" matches no line.
  EXPECT_EQ(sink.count_for("irq"), 0u);
}

TEST_F(MemoryTraceSinkTest, TakeReturnsEverythingAndEmptiesTheSink) {
  const std::vector<std::string> before = sink.lines();
  // take() returns exactly what lines() showed, then leaves the sink empty for later writes.
  EXPECT_EQ(sink.take(), before);
  EXPECT_THAT(sink.lines(), IsEmpty());

  sink.write_line("QL60258_close() = 0");
  EXPECT_THAT(sink.take(), ElementsAre("QL60258_close() = 0"));
}

TEST_F(MemoryTraceSinkTest, ClearForgetsTheLines) {
  sink.clear();
  EXPECT_EQ(sink.size(), 0u);
  EXPECT_THAT(sink.take(), IsEmpty());
}

// Reads the whole file as it stands, with the sink still open, so the tests see only what has
// already reached the file.
std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FileTraceSink, EachLineIsInTheFileAsSoonAsItIsWritten) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "calls.trace";
  auto opened = FileTraceSink::open(file);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_NE(*opened, nullptr);

  RecordingFakeDriver fake;
  TracingDriver tracing(fake, **opened);
  tracing.QL60258_initial();
  // Checked before the sink is closed: the line must be in the file straight after the call.
  EXPECT_EQ(file_contents(file), "QL60258_initial() = 0\n");

  fake.answer_with(3);
  // The fake now answers 3, and the second line carries that status.
  tracing.QL60258_point_set(1, 5, 7, 0);
  EXPECT_EQ(file_contents(file), "QL60258_initial() = 0\nQL60258_point_set(1, 5, 7, 0) = 3\n");
}

TEST(FileTraceSink, ReplacesAnEarlierFile) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "calls.trace";
  // An earlier file with other contents, which open must replace rather than append to.
  std::ofstream(file) << "old contents\n";

  auto opened = FileTraceSink::open(file);
  ASSERT_TRUE(opened.ok()) << opened.error();
  (*opened)->write_line("QL60258_close() = 0");

  EXPECT_EQ(file_contents(file), "QL60258_close() = 0\n");
}

// open reports failure as a value whose error text contains the path; a missing parent folder and
// a path that is a folder are both tried.
TEST(FileTraceSink, OpenFailureIsAValueNamingThePath) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path unopenable[] = {
      folder.path() / "no_such_folder" / "calls.trace",  // parent missing
      folder.path(),                                     // a folder, not a file
  };
  for (const std::filesystem::path& path : unopenable) {
    SCOPED_TRACE(path.string());
    auto opened = FileTraceSink::open(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_THAT(opened.error(), HasSubstr(path.string()));
  }
}

}  // namespace
}  // namespace ql

// The call trace used from the interrupt thread and the user interface thread at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/call_trace.h"
#include "tests/driver/recording_fake_driver.h"
#include "tests/support/temp_directory.h"

namespace ql {
namespace {

using test::RecordingFakeDriver;
using ::testing::ElementsAre;

// The first and last calls run on the thread that built the tracer and get no mark; only the call
// from the other thread is prefixed "irq: ".
TEST(TracingDriverThreads, MarksCallsFromOtherThreadsOnly) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);
  fake.answer_with(0, {.cell16 = 1});

  tracing.QL60258_IRQ_disable(3);
  std::thread interrupt_thread([&] {
    std::int16_t value = 0;
    tracing.QL60258_IRQ_status_read(3, 0, &value);
  });
  interrupt_thread.join();
  tracing.QL60258_IRQ_disable(3);

  EXPECT_THAT(sink.lines(), ElementsAre("QL60258_IRQ_disable(3) = 0",
                                        "irq: QL60258_IRQ_status_read(3, 0, &1) = 0",
                                        "QL60258_IRQ_disable(3) = 0"));
}

// The interrupt thread's line is the one that fails: the report waits for the next call on the
// thread that built the driver, where the handler may touch the windows.
TEST(TracingDriverThreads, AFailureOnAnotherThreadIsReportedOnTheOwnersNextCall) {
  RecordingFakeDriver fake;
  // On Linux, /dev/full opens but every write to it fails, so the first trace line fails; where it
  // cannot be opened the test is skipped.
  auto opened = FileTraceSink::open("/dev/full");
  if (!opened.ok()) GTEST_SKIP() << opened.error();
  TracingDriver tracing(fake, **opened);
  std::vector<std::thread::id> reported_on;
  tracing.on_failure(
      [&](const TraceFailure&) { reported_on.push_back(std::this_thread::get_id()); });

  std::thread interrupt_thread([&] {
    std::int16_t value = 0;
    tracing.QL60258_IRQ_status_read(3, 0, &value);
  });
  interrupt_thread.join();
  // The sink has recorded the failure, yet the handler has not run on the interrupt thread.
  EXPECT_TRUE((*opened)->failure().has_value());
  EXPECT_TRUE(reported_on.empty());

  // Two calls on the owner thread give exactly one report, on this thread: the failure is reported
  // once, not on every later call.
  tracing.QL60258_IRQ_disable(3);
  tracing.QL60258_IRQ_disable(3);
  EXPECT_THAT(reported_on, ElementsAre(std::this_thread::get_id()));
}

// The owner is the thread that ran the constructor, so calls from the main thread here are marked
// as coming from another thread.
TEST(TracingDriverThreads, ThreadOfConstructionCountsAsTheOwner) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  std::unique_ptr<TracingDriver> tracing;
  std::thread builder([&] { tracing = std::make_unique<TracingDriver>(fake, sink); });
  builder.join();

  tracing->QL60258_initial();

  EXPECT_THAT(sink.lines(), ElementsAre("irq: QL60258_initial() = 0"));
}

// 400 calls on each of four threads: 1600 lines expected in total.
constexpr int kCallsPerThread = 400;
constexpr int kOtherThreads = 3;

// The owner thread sets points of card 0 while the other threads read the interrupt status of
// cards 1..kOtherThreads; every call must come out as one whole line.
void hammer(TracingDriver& tracing) {
  std::vector<std::thread> others;
  for (int t = 1; t <= kOtherThreads; ++t) {
    // Each thread uses its own card number, so every line can be traced back to the thread that
    // wrote it.
    others.emplace_back([&tracing, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        std::int16_t value = 0;
        tracing.QL60258_IRQ_status_read(static_cast<CardNo>(t), 0, &value);
      }
    });
  }
  // The owner thread writes its lines while the other threads are still running, so lines from all
  // four threads interleave.
  for (int i = 0; i < kCallsPerThread; ++i) tracing.QL60258_point_set(0, 1, 2, 1);
  for (std::thread& thread : others) thread.join();
}

void expect_whole_lines(const std::vector<std::string>& lines) {
  // Lines lost or merged change the count before any line is inspected.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCallsPerThread * (kOtherThreads + 1)));
  std::vector<int> per_card(kOtherThreads + 1, 0);
  for (const std::string& line : lines) {
    if (line == "QL60258_point_set(0, 1, 2, 1) = 0") {
      ++per_card[0];
      continue;
    }
    // A line must equal one of the known whole lines exactly; a torn or interleaved line matches
    // none.
    bool matched = false;
    for (int t = 1; t <= kOtherThreads; ++t) {
      if (line == "irq: QL60258_IRQ_status_read(" + std::to_string(t) + ", 0, &5) = 0") {
        ++per_card[t];
        matched = true;
      }
    }
    EXPECT_TRUE(matched) << "unexpected line: " << line;
  }
  // Each thread's line appears exactly kCallsPerThread times, so none is dropped or doubled.
  for (int count : per_card) EXPECT_EQ(count, kCallsPerThread);
}

TEST(TracingDriverThreads, MemorySinkKeepsConcurrentLinesWhole) {
  RecordingFakeDriver fake;
  MemoryTraceSink sink;
  TracingDriver tracing(fake, sink);
  // The fake fills 5, which is why the status-read lines end in "&5) = 0".
  fake.answer_with(0, {.cell16 = 5});

  hammer(tracing);

  expect_whole_lines(sink.take());
}

TEST(TracingDriverThreads, FileSinkKeepsConcurrentLinesWhole) {
  test::TempDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "calls.trace";
  auto opened = FileTraceSink::open(file);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_NE(*opened, nullptr);
  RecordingFakeDriver fake;
  TracingDriver tracing(fake, **opened);
  fake.answer_with(0, {.cell16 = 5});

  hammer(tracing);

  std::ifstream in(file);
  std::vector<std::string> lines;
  // Read after hammer has joined every thread, so all lines are in the file.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  expect_whole_lines(lines);
}

}  // namespace
}  // namespace ql

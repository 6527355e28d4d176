// The writer thread of the session log: rows keep their order, every row pushed before the end is
// written, a failure stops the writing for good and says why, a queue that outgrows its capacity
// says how many rows it dropped, and several threads may push at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session_log/log_writer.h"
#include "tests/session_log/memory_row_sink.h"

namespace ql::session_log {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::SizeIs;

constexpr WallTime kNoon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + 12h;

// A fixed offset of +01:00; the writer asks for nothing else.
class FixedOffsetClock final : public LogClock {
 public:
  std::chrono::milliseconds steady() override { return 0ms; }
  WallTime wall() override { return kNoon; }
  std::chrono::minutes utc_offset(WallTime) const override { return 60min; }
};

LogRow numbered(int n, const std::string& event = "input") {
  return {.time = kNoon + std::chrono::milliseconds{n},
          .card = "1",
          .event = event,
          .new_value = std::to_string(n)};
}

// "13:00:00.005 ... 5": the CSV line the writer makes of numbered(5).
std::string line_of(int n, const std::string& event = "input") {
  char millis[8];
  std::snprintf(millis, sizeof millis, "%03d", n);
  return std::string("2026-12-13T13:00:00.") + millis + "+01:00,1," + event + ",,," +
         std::to_string(n) + ",\r\n";
}

// A sink whose appends wait until the test opens the gate, so that the queue fills up meanwhile.
class GatedSink final : public RowSink {
 public:
  explicit GatedSink(std::shared_ptr<test::RowStore> store) : inner_(std::move(store)) {}

  WriteError append(std::string_view line) override {
    std::unique_lock lock(state_->mutex);
    state_->waiting = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [&] { return state_->open; });
    lock.unlock();
    return inner_.append(line);
  }

  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;  // the writer is inside an append
    bool open = false;
  };
  std::shared_ptr<State> state() const { return state_; }

 private:
  test::MemoryRowSink inner_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class LogWriterTest : public ::testing::Test {
 protected:
  FixedOffsetClock clock;
  std::shared_ptr<test::RowStore> store = std::make_shared<test::RowStore>();
};

TEST_F(LogWriterTest, WritesTheRowsInTheOrderTheyCame) {
  LogWriter writer(std::make_unique<test::MemoryRowSink>(store), clock);
  for (int n = 0; n < 5; ++n) writer.push(numbered(n));
  writer.drain();
  EXPECT_THAT(store->lines(),
              ElementsAre(line_of(0), line_of(1), line_of(2), line_of(3), line_of(4)));
  EXPECT_FALSE(writer.failed());
  EXPECT_GE(store->settles(), 1u);  // the file is synced once the writer has caught up
}

TEST_F(LogWriterTest, WritesEveryQueuedRowBeforeItEnds) {
  auto sink = std::make_unique<GatedSink>(store);
  const auto gate = sink->state();
  {
    LogWriter writer(std::move(sink), clock);
    for (int n = 0; n < 200; ++n) writer.push(numbered(n));
    {
      const std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->changed.notify_all();
    // The writer goes away at once: the rows still queued are written first.
  }
  const std::vector<std::string> lines = store->lines();
  ASSERT_THAT(lines, SizeIs(200));
  for (int n = 0; n < 200; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(n)], line_of(n));
}

TEST_F(LogWriterTest, AFailedWriteStopsTheWritingAndSaysWhy) {
  store->refuse_from(3);
  LogWriter writer(std::make_unique<test::MemoryRowSink>(store), clock);
  for (int n = 0; n < 10; ++n) writer.push(numbered(n));
  writer.drain();
  EXPECT_TRUE(writer.failed());
  ASSERT_TRUE(writer.failure().has_value());
  EXPECT_EQ(writer.failure()->reason, test::kRefused);
  EXPECT_THAT(writer.failure()->message, HasSubstr(test::kRefused));

  // Even a sink that would take rows again gets none: the log has stopped.
  store->refuse_from(1000);
  writer.push(numbered(11));
  writer.drain();
  EXPECT_THAT(store->lines(), ElementsAre(line_of(0), line_of(1), line_of(2)));
}

TEST_F(LogWriterTest, AQueueThatOutgrowsItsCapacityDropsRowsAndSaysHowMany) {
  auto sink = std::make_unique<GatedSink>(store);
  const auto gate = sink->state();
  LogWriter writer(std::move(sink), clock, 4);
  writer.push(numbered(0));
  {
    // Row 0 is being written (and held at the gate); the queue then takes four rows, no more.
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->waiting; });
  }
  for (int n = 1; n <= 9; ++n) writer.push(numbered(n));
  {
    const std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();
  writer.drain();

  EXPECT_THAT(store->lines(),
              ElementsAre(line_of(0), line_of(1), line_of(2), line_of(3), line_of(4),
                          // Stamped when the first row was dropped.
                          "2026-12-13T13:00:00.005+01:00,,rows_lost,,,5,the disk did not keep up; "
                          "these rows were dropped\r\n"));
  EXPECT_FALSE(writer.failed());
}

TEST_F(LogWriterTest, TakesRowsFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRowsEach = 500;
  {
    LogWriter writer(std::make_unique<test::MemoryRowSink>(store), clock);
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
      pushers.emplace_back([&writer, t] {
        for (int n = 0; n < kRowsEach; ++n) writer.push(numbered(n, "thread" + std::to_string(t)));
      });
    }
    for (std::thread& pusher : pushers) pusher.join();
  }
  const std::vector<std::string> lines = store->lines();
  ASSERT_THAT(lines, SizeIs(kThreads * kRowsEach));
  // Each thread's rows keep their own order.
  for (int t = 0; t < kThreads; ++t) {
    int next = 0;
    for (const std::string& line : lines) {
      if (line.find(",thread" + std::to_string(t) + ",") == std::string::npos) continue;
      EXPECT_EQ(line, line_of(next, "thread" + std::to_string(t)));
      ++next;
    }
    EXPECT_EQ(next, kRowsEach);
  }
}

}  // namespace
}  // namespace ql::session_log

/*
 * Runs the session log's writer thread. push() appends rows to a bounded queue under the mutex.
 * run() swaps out the whole queue as one batch, formats and appends it with the lock released,
 * then calls settle(). drain() waits on settled_ until finished_ reaches the pushed_ count it saw.
 * Each path that refuses, drops or discards a row adds to finished_, so that wait can end. fail()
 * keeps the first error and sets failed_, and push() then refuses every row.
 */
#include "session_log/log_writer.h"

#include <utility>

namespace ql::session_log {

LogWriter::LogWriter(std::unique_ptr<RowSink> sink, const LogClock& clock, std::size_t capacity)
    : sink_(std::move(sink)), clock_(clock), capacity_(capacity), thread_([this] { run(); }) {}

LogWriter::~LogWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // run returns only on an empty queue, so joining here waits until the remaining rows have been
  // handled.
  thread_.join();
}

void LogWriter::push(LogRow row) {
  bool was_empty = false;
  {
    const std::lock_guard lock(mutex_);
    ++pushed_;
    if (failed_.load()) {
      ++finished_;
      return;
    }
    if (queue_.size() >= capacity_) {
      // Only the first dropped row's time is kept; it stamps the rows_lost row.
      if (lost_++ == 0) first_lost_ = row.time;
      ++finished_;
      return;
    }
    was_empty = queue_.empty();
    queue_.push_back(std::move(row));
  }
  // The writer waits only on an empty queue: waking it once per batch is enough, and spares the
  // user-interface thread a system call for every other row.
  if (was_empty) wake_.notify_one();
}

void LogWriter::drain() {
  std::unique_lock lock(mutex_);
  // Read once, so rows pushed while waiting do not lengthen the wait.
  const std::size_t target = pushed_;
  settled_.wait(lock, [&] { return finished_ >= target; });
}

std::optional<WriteFailure> LogWriter::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void LogWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // The queue is checked first, so a stop request still lets queued rows be written.
    if (queue_.empty() && stopping_) return;

    std::deque<LogRow> batch;
    batch.swap(queue_);
    // Taken under the same lock as the swap, so the count covers exactly the rows dropped before
    // this batch.
    const std::size_t lost = std::exchange(lost_, 0);
    const std::optional<WallTime> first_lost = std::exchange(first_lost_, std::nullopt);
    lock.unlock();

    bool writing = write(batch);
    if (writing && lost > 0) {
      writing = write_line(csv_line({.time = *first_lost,
                                     .event = "rows_lost",
                                     .new_value = std::to_string(lost),
                                     .detail = "the disk did not keep up; these rows were dropped"},
                                    clock_.utc_offset(*first_lost)));
    }
    if (writing) {
      if (WriteError error = sink_->settle()) fail(std::move(*error));
    }

    lock.lock();
    // The whole batch counts even if writing stopped partway. fail() adds only rows still in
    // queue_, so no row is counted twice.
    finished_ += batch.size();
    settled_.notify_all();
  }
}

bool LogWriter::write(const std::deque<LogRow>& batch) {
  for (const LogRow& row : batch) {
    // Checked before each row, so a failure stops the rest of the batch.
    if (failed_.load()) return false;
    if (!write_line(csv_line(row, clock_.utc_offset(row.time)))) return false;
  }
  return !failed_.load();
}

bool LogWriter::write_line(const std::string& line) {
  if (WriteError error = sink_->append(line)) {
    fail(std::move(*error));
    return false;
  }
  return true;
}

void LogWriter::fail(WriteFailure why) {
  const std::lock_guard lock(mutex_);
  // Only the first failure is kept; later errors leave failure_ unchanged.
  if (failure_) return;
  failure_ = std::move(why);
  failed_.store(true);
  // Rows queued meanwhile will never be written.
  finished_ += queue_.size();
  queue_.clear();
}

}  // namespace ql::session_log

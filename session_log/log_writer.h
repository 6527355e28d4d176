// Writes the rows of the session log on a thread of its own, so that a slow or stuck disk never
// holds up the user-interface thread that produces them.
//
//   user-interface thread ── push(row) ──> queue ──> writer thread: CSV line, sink.append(line);
//                                                    sink.settle() whenever the queue runs empty
//
// push() only moves the row into the queue under a short lock; the CSV text is made and written
// on the writer thread. The first failed write stops the writing for good: failed() says so from
// then on, the rows still queued and every later one are dropped, and failure() says why.
//
// Nothing is lost at a normal end: the destructor writes every row still queued before the thread
// ends. A queue that grows past its capacity (a disk that cannot keep up) drops the newest rows
// instead of growing without bound, and the writer says how many in a "rows_lost" row once it has
// caught up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "session_log/log_clock.h"
#include "session_log/log_row.h"
#include "session_log/row_sink.h"

namespace ql::session_log {

inline constexpr std::size_t kQueueCapacity = 1 << 16;

class LogWriter {
 public:
  // `clock` gives the rows' UTC offsets on the writer thread; it must outlive the writer.
  LogWriter(std::unique_ptr<RowSink> sink, const LogClock& clock,
            std::size_t capacity = kQueueCapacity);
  // Writes every row still queued, then ends the writer thread.
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Queues a row. From any thread; never waits for the file.
  void push(LogRow row);
  // Waits until every row pushed so far has been written, refused or dropped.
  void drain();

  bool failed() const { return failed_.load(); }
  // Why writing stopped; empty while it goes on.
  std::optional<WriteFailure> failure() const;

 private:
  void run();
  // Writes one batch on the writer thread; returns false once writing has failed.
  bool write(const std::deque<LogRow>& batch);
  bool write_line(const std::string& line);
  void fail(WriteFailure why);

  std::unique_ptr<RowSink> sink_;
  const LogClock& clock_;
  const std::size_t capacity_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // rows queued, or the end
  std::condition_variable settled_;  // a batch is done
  std::deque<LogRow> queue_;
  std::size_t pushed_ = 0;    // rows pushed, lost ones included
  std::size_t finished_ = 0;  // rows written, refused or dropped
  std::size_t lost_ = 0;      // rows dropped since the last "rows_lost" row
  std::optional<WallTime> first_lost_;
  bool stopping_ = false;
  std::optional<WriteFailure> failure_;
  std::atomic<bool> failed_{false};

  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace ql::session_log

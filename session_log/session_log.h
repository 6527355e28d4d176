// The session log: a CSV file of what the panel and its cards did, written while the panel runs
// (log_row.h gives the columns, session_recorder.h the events).
//
//   panel ──> LoggingDriver ──> the driver the program runs on
//                 │
//                 └─> SessionRecorder (user-interface thread) ──> LogWriter (its own thread) ──>
//                 file
//
// The program opens it before the panel is put together and hands the panel driver() instead of
// its own driver; the start row (program and driver) is written before open() returns, the end
// row by end(). A log that cannot be opened, or whose first rows cannot be written (a missing
// folder, no permission, a full disk) is a failure of open(): the program says so and runs
// without one. A write that fails later stops the log for good: one message on stderr, then the
// handler given to on_failure(), once; the panel goes on as before.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "core/global_state.h"
#include "driver/card_driver.h"
#include "session_log/log_clock.h"
#include "session_log/log_writer.h"
#include "session_log/logging_driver.h"
#include "session_log/row_sink.h"
#include "session_log/session_recorder.h"

namespace ql::session_log {

// Who writes the log: the program's name (which also starts its messages on stderr) and version,
// and the driver it runs on, for the start row.
struct StartInfo {
  std::string program;
  std::string version;
  std::string driver;
};

class SessionLog {
 public:
  // Opens `file` for appending (creating it; an empty file gets the header row), writes the start
  // row and puts the log in front of `driver`. `driver`, `clock` and `shared` must outlive the
  // log. Call on the user-interface thread: the calls of that thread are the panel's.
  static Result<std::unique_ptr<SessionLog>, WriteFailure> open(const std::filesystem::path& file,
                                                                CardDriver& driver,
                                                                const StartInfo& start,
                                                                LogClock& clock,
                                                                const Global& shared = global());
  // The same over any sink: the tests' stores in memory.
  static Result<std::unique_ptr<SessionLog>, WriteFailure> over(std::unique_ptr<RowSink> sink,
                                                                CardDriver& driver,
                                                                const StartInfo& start,
                                                                LogClock& clock,
                                                                const Global& shared = global());
  // Writes every row still queued.
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // The driver for the panel: every call goes through to the driver given to open().
  CardDriver& driver() { return driver_; }

  // Run once, on the user-interface thread, when a write fails mid-run, after the message on
  // stderr; the panel shows it.
  void on_failure(std::function<void(const WriteFailure&)> show) {
    show_failure_ = std::move(show);
  }

  // The end row with the program's exit status; returns when every row is written.
  void end(int exit_code);
  // Returns when every row so far is written (or refused).
  void drain() { writer_.drain(); }
  bool failed() const { return writer_.failed(); }

 private:
  SessionLog(std::unique_ptr<RowSink> sink, CardDriver& driver, LogClock& clock,
             const Global& shared, std::string program);
  void report(const WriteFailure& failure);

  std::string program_;
  LogClock& clock_;
  LogWriter writer_;
  SessionRecorder recorder_;
  LoggingDriver driver_;
  std::function<void(const WriteFailure&)> show_failure_;
  bool reported_ = false;
};

}  // namespace ql::session_log

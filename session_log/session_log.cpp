/*
 * Builds a SessionLog and ends it. open() makes a file sink, and over() writes and syncs the start
 * row through any sink before the log exists, so a bad log fails there. The constructor chains the
 * writer, the recorder and the logging driver, each over the one built before it. end() adds the
 * last summary and the end row while the writer is healthy, then drains. report() prints a failure
 * to stderr once, then hands it to the panel while a handler is set.
 */
#include "session_log/session_log.h"

#include <cstdio>
#include <utility>

#include "base/program_name.h"

namespace ql::session_log {

Result<std::unique_ptr<SessionLog>, WriteFailure> SessionLog::open(
    const std::filesystem::path& file, CardDriver& driver, const StartInfo& start, LogClock& clock,
    const Global& shared) {
  // The header goes in as a whole line with its CRLF end, because the sink adds it only to an
  // empty file.
  auto sink = FileRowSink::open(file, std::string(kHeader) + "\r\n");
  if (!sink) return Failure{sink.error()};
  return over(std::move(sink).value(), driver, start, clock, shared);
}

Result<std::unique_ptr<SessionLog>, WriteFailure> SessionLog::over(std::unique_ptr<RowSink> sink,
                                                                   CardDriver& driver,
                                                                   const StartInfo& start,
                                                                   LogClock& clock,
                                                                   const Global& shared) {
  // Written here, before anything else runs, so that a log that cannot be written is known at
  // start-up and not halfway through the night.
  const WallTime now = clock.wall();
  const LogRow row{.time = now,
                   .event = "start",
                   .new_value = start.program + " " + start.version,
                   .detail = "driver: " + start.driver};
  if (WriteError error = sink->append(csv_line(row, clock.utc_offset(now)))) {
    return Failure{*error};
  }
  if (WriteError error = sink->settle()) return Failure{*error};
  return std::unique_ptr<SessionLog>(
      new SessionLog(std::move(sink), driver, clock, shared, start.program));
}

// Fields are built in their declared order, so writer_ exists before recorder_ takes it and
// recorder_ exists before driver_ does; reordering the fields in the header would hand a reference
// to an unbuilt member.
SessionLog::SessionLog(std::unique_ptr<RowSink> sink, CardDriver& driver, LogClock& clock,
                       const Global& shared, std::string program)
    : program_(std::move(program)),
      clock_(clock),
      writer_(std::move(sink), clock),
      recorder_(clock, shared, writer_),
      driver_(driver, recorder_) {
  recorder_.on_failure([this](const WriteFailure& failure) { report(failure); });
}

SessionLog::~SessionLog() = default;

void SessionLog::end(int exit_code) {
  // Once writing has failed, no summary or end row is queued, since the log has stopped for good.
  if (!writer_.failed()) {
    recorder_.summarise_now();
    writer_.push({.time = clock_.wall(),
                  .event = "end",
                  .new_value = std::to_string(exit_code),
                  .detail = "exit status " + std::to_string(exit_code)});
  }
  writer_.drain();
  // The panel has ended: a failure of the last rows has nobody left to show it to but stderr.
  show_failure_ = nullptr;
  if (const std::optional<WriteFailure> failure = writer_.failure()) report(*failure);
}

void SessionLog::report(const WriteFailure& failure) {
  // Failures from mid-run and from end() share this flag: one message at most.
  if (reported_) return;
  reported_ = true;
  const std::string message =
      diagnostic(program_, failure.message + "; the panel runs on without a session log");
  std::fprintf(stderr, "%s\n", message.c_str());
  if (show_failure_) show_failure_(failure);
}

}  // namespace ql::session_log

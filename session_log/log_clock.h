// The session log's sense of time: a steady clock for intervals (the once-a-second summaries) and
// the wall clock for the rows' timestamps, written as local time with its offset from UTC.
//
// The program uses SystemLogClock; tests hand in a clock that follows their virtual time, so that
// every timestamp and every interval is exact.
#pragma once

#include <chrono>
#include <string>

namespace ql::session_log {

using WallTime = std::chrono::sys_time<std::chrono::milliseconds>;

class LogClock {
 public:
  virtual ~LogClock() = default;
  // A time that only ever moves forward, for intervals. Read after every driver call the panel
  // makes, so it must be cheap; a few milliseconds of resolution do. User-interface thread only.
  virtual std::chrono::milliseconds steady() = 0;
  // The present time of day, for a row's timestamp. User-interface thread only.
  virtual WallTime wall() = 0;
  // The local time's offset from UTC at `wall` (summer time included). Called by the writer
  // thread, so it must not touch what the other two use without a guard.
  virtual std::chrono::minutes utc_offset(WallTime wall) const = 0;
};

// The machine's clocks and time zone.
class SystemLogClock final : public LogClock {
 public:
  SystemLogClock();
  // The coarse monotonic clock: the kernel's last tick, read without asking the hardware.
  std::chrono::milliseconds steady() override;
  WallTime wall() override;
  std::chrono::minutes utc_offset(WallTime wall) const override;
};

// ISO 8601 local time with milliseconds and the offset: "2026-12-13T05:41:12.345+01:00".
std::string iso8601_timestamp(WallTime wall, std::chrono::minutes utc_offset);

}  // namespace ql::session_log

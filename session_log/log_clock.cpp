/*
 * Reads the machine's clocks for the session log and turns a wall time into ISO 8601 local text.
 * SystemLogClock gives coarse monotonic milliseconds and a wall time floored to milliseconds, and
 * asks localtime_r for the zone's offset at a given instant. iso8601_timestamp shifts the wall
 * time by that offset and splits the result into date, time of day and offset fields.
 */
#include "session_log/log_clock.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace ql::session_log {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::minutes;

}  // namespace

SystemLogClock::SystemLogClock() {
  // localtime_r need not read the TZ setting itself; reading it once here is enough.
  tzset();
}

milliseconds SystemLogClock::steady() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // Whole seconds and the nanosecond remainder are added before the cast, so 5 s plus 999,999,999
  // ns gives 5999 ms.
  return duration_cast<milliseconds>(std::chrono::seconds{now.tv_sec} +
                                     std::chrono::nanoseconds{now.tv_nsec});
}

WallTime SystemLogClock::wall() {
  return std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
}

minutes SystemLogClock::utc_offset(WallTime wall) const {
  // Flooring rather than truncating matters before the epoch: -1500 ms becomes -2 s, not -1 s.
  const time_t seconds = std::chrono::floor<std::chrono::seconds>(wall).time_since_epoch().count();
  struct tm local {};
  // If localtime_r fails, the offset is taken as zero and the row is written with +00:00.
  if (localtime_r(&seconds, &local) == nullptr) return minutes{0};
  // tm_gmtoff is in seconds east of UTC, so 3600 becomes 60 minutes.
  return duration_cast<minutes>(std::chrono::seconds{local.tm_gmtoff});
}

std::string iso8601_timestamp(WallTime wall, minutes utc_offset) {
  using namespace std::chrono;
  // Adding the offset makes the count read as a local clock, so the day and time split below come
  // out in local time.
  const auto local = wall + utc_offset;
  const auto day = floor<days>(local);
  const year_month_day date{day};
  // Subtracting the floored day always leaves a value in [0, 24 h), even for instants before 1970.
  const hh_mm_ss<milliseconds> time{local - day};
  const long offset = utc_offset.count();
  // The sign is printed on its own and the absolute value is split, so -90 minutes reads -01:30
  // rather than -01:-30.
  const long offset_abs = std::labs(offset);
  char text[96];  // room for any year the types can hold
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ld%c%02ld:%02ld",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()),
                static_cast<long>(time.subseconds().count()), offset < 0 ? '-' : '+',
                offset_abs / 60, offset_abs % 60);
  return text;
}

}  // namespace ql::session_log

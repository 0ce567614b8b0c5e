/*
 * Turns a moment into Gregorian calendar fields at a distance from UTC, taking the local distance
 * either from the C library or from a value fixed for tests. The fixed value lives in two
 * process-wide atomics that every thread reads. localDateComponents feeds localTimeZoneOffset into
 * dateComponents, which does its own day arithmetic through Date::civilFromDays.
 */
#include "platform/foundation/calendar.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace ns {

namespace {
std::atomic<bool> gFixed{false};
std::atomic<int64_t> gFixedOffset{0};
}  // namespace

int64_t localTimeZoneOffset(Date date) {
  if (gFixed.load()) return gFixedOffset.load();
  // A non-finite moment, or one beyond 1e15 seconds either way, gets offset 0, that is UTC.
  if (!std::isfinite(date.secondsSince1970) || std::abs(date.secondsSince1970) > 1e15) return 0;
  std::time_t t = static_cast<std::time_t>(std::floor(date.secondsSince1970));
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  // tm_gmtoff counts seconds east of UTC, matching the sign this function promises.
  return local.tm_gmtoff;
}

void setLocalTimeZoneOffsetForTesting(std::optional<int64_t> seconds) {
  gFixedOffset.store(seconds.value_or(0));
  // The offset is stored before the flag, so a reader that sees the flag newly set also reads the
  // offset it was set with.
  gFixed.store(seconds.has_value());
}

DateComponents dateComponents(Date date, int64_t offsetSeconds) {
  DateComponents out;
  double s = date.secondsSince1970;
  if (!std::isfinite(s) || std::abs(s) > 1e15) return out;
  int64_t local = static_cast<int64_t>(std::floor(s)) + offsetSeconds;
  // Floor division, so times before 1970 land on the previous day: local = -1 gives days = -1 and
  // rest = 86399, which is 23:59:59 on 1969-12-31.
  int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  int64_t rest = local - days * 86400;
  unsigned month = 1, day = 1;
  Date::civilFromDays(days, out.year, month, day);
  out.month = static_cast<int>(month);
  out.day = static_cast<int>(day);
  // 1970-01-01 was a Thursday (weekday 5).
  out.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
  // rest is always in 0..86399, so hour stays within 0-23.
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

DateComponents localDateComponents(Date date) { return dateComponents(date, localTimeZoneOffset(date)); }

}  // namespace ns

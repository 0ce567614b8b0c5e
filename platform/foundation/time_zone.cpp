/*
 * Gives a zone's GMT offset and local calendar fields for a moment given as seconds since 1970. A
 * zone with a fixed offset uses it directly; otherwise localtime_r supplies the offset for the
 * process's zone. systemTimeZone returns a process-wide override, guarded by its own mutex, and
 * falls back to the local zone once the override is reset to nullopt.
 */
#include "platform/foundation/time_zone.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/foundation/clock.h"

namespace ns {

namespace {

struct Override {
  std::mutex mutex;
  std::optional<TimeZone> zone;
};

Override& zoneOverride() {
  // Allocated and never deleted, so the override stays usable during static destruction.
  static Override* o = new Override();
  return *o;
}

// Whole seconds, floored, in the range time_t and the calendar can take.
bool toTime(double date, time_t* out) {
  if (!std::isfinite(date) || std::fabs(date) > 1.0e15) return false;
  *out = static_cast<time_t>(std::floor(date));
  return true;
}

}  // namespace

TimeZone TimeZone::systemTimeZone() {
  std::lock_guard lock(zoneOverride().mutex);
  return zoneOverride().zone.value_or(localTimeZone());
}

void TimeZone::setSystemTimeZoneForTesting(std::optional<TimeZone> zone) {
  std::lock_guard lock(zoneOverride().mutex);
  zoneOverride().zone = zone;
}

int TimeZone::secondsFromGMT(double date) const {
  if (fixed_) return *fixed_;
  time_t t = 0;
  struct tm local {};
  // A moment outside toTime's range, or one the C library rejects, counts as offset 0.
  if (!toTime(date, &t) || !localtime_r(&t, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

int TimeZone::secondsFromGMT() const { return secondsFromGMT(Clock::nowSeconds()); }

TimeZone::Fields TimeZone::fields(double date) const {
  Fields f;
  time_t t = 0;
  if (!toTime(date, &t)) return f;
  // Adding the offset before gmtime_r makes the UTC fields read as local ones: date 0 with offset
  // 3600 gives 1970-01-01 01:00:00.
  time_t shifted = t + secondsFromGMT(date);
  struct tm parts {};
  if (!gmtime_r(&shifted, &parts)) return f;
  f.year = parts.tm_year + 1900;
  f.month = parts.tm_mon + 1;
  f.day = parts.tm_mday;
  f.hour = parts.tm_hour;
  f.minute = parts.tm_min;
  f.second = parts.tm_sec;
  return f;
}

}  // namespace ns

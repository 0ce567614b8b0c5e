// The calendar fields of a moment in the local time zone (the Gregorian calendar, weeks from
// Sunday), as screens read them to show a day, a weekday or an hour.
//
// The local zone is the process's (TZ); tests fix an offset instead, so that what they expect
// does not depend on the machine. Threads: any; fixing the offset is for test set-up only.
// Failure: a moment outside what the C library converts falls back to UTC.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/date.h"

namespace ns {

struct DateComponents {
  int64_t year = 1970;
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 5;  // 1 Sunday .. 7 Saturday
  int hour = 0;     // 0-23
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// The local zone's distance from UTC at date, in seconds (east positive).
int64_t localTimeZoneOffset(Date date);
// nullopt goes back to the process's zone.
void setLocalTimeZoneOffsetForTesting(std::optional<int64_t> seconds);

// date's fields in the local time zone.
DateComponents localDateComponents(Date date);
// date's fields at a fixed distance from UTC.
DateComponents dateComponents(Date date, int64_t offsetSeconds);

}  // namespace ns

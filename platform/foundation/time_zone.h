// ns::TimeZone: a time zone as the system's date functions use it: its offset from GMT at a moment
// and the local calendar fields of a moment.
//
// systemTimeZone() is the device's zone: the one a test or the application host set, else the
// process's local zone (TZ), whose offset may change with daylight saving. A zone made with
// timeZoneForSecondsFromGMT has one fixed offset. Values are immutable; the static methods are
// thread-safe. Nothing fails: a moment the C library cannot convert counts as offset 0.
#pragma once

#include <optional>

namespace ns {

class TimeZone {
 public:
  struct Fields {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
  };

  static TimeZone systemTimeZone();
  // nullopt goes back to the process's local zone.
  static void setSystemTimeZoneForTesting(std::optional<TimeZone> zone);
  static TimeZone timeZoneForSecondsFromGMT(int seconds) { return TimeZone(seconds); }
  static TimeZone localTimeZone() { return TimeZone(std::nullopt); }

  // The offset at date (seconds since 1970), and at the clock's now.
  int secondsFromGMT(double date) const;
  int secondsFromGMT() const;
  // The local calendar fields of date, whole seconds (the fraction dropped).
  Fields fields(double date) const;

 private:
  explicit TimeZone(std::optional<int> fixed) : fixed_(fixed) {}
  std::optional<int> fixed_;
};

}  // namespace ns

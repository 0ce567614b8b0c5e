// ns::Date: a moment as seconds since 1970-01-01 00:00:00 UTC. Archives and property lists count
// from the platform's reference date, 2001-01-01 00:00:00 UTC; convert only at those edges.
#pragma once

#include <compare>
#include <cstdint>

namespace ns {

struct Date {
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kReferenceDateOffset = 978307200.0;

  double secondsSince1970 = 0;

  // The current time of ns::Clock.
  static Date now();
  // The platform's far-off date that stands for "never" (the first day of 4001).
  static Date distantFuture() { return fromReferenceDate(63113904000.0); }
  static Date fromReferenceDate(double secondsSince2001) { return Date{secondsSince2001 + kReferenceDateOffset}; }
  double timeIntervalSinceReferenceDate() const { return secondsSince1970 - kReferenceDateOffset; }
  double timeIntervalSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }
  Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }

  // Days since 1970-01-01 of a proleptic Gregorian date (month 1-12), and back.
  static int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
  }

  static void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  }

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace ns

// ns::Date: a moment as seconds since 1970-01-01 00:00:00 UTC. Archives and property lists count
// from the platform's reference date, 2001-01-01 00:00:00 UTC; convert only at those edges.
#pragma once

#include <compare>

namespace ns {

struct Date {
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double kReferenceDateOffset = 978307200.0;

  double secondsSince1970 = 0;

  // The current time of ns::Clock.
  static Date now();
  static Date fromReferenceDate(double secondsSince2001) { return Date{secondsSince2001 + kReferenceDateOffset}; }
  double timeIntervalSinceReferenceDate() const { return secondsSince1970 - kReferenceDateOffset; }
  double timeIntervalSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }
  Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace ns

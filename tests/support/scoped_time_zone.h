// Replaces the process's default time zone (the device's, as the calendar code reads it) for the
// lifetime of the object.
#pragma once

#include <unicode/timezone.h>

#include <memory>

namespace qmtest {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* id) : previous_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  }
  ~ScopedTimeZone() { icu::TimeZone::setDefault(*previous_); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::unique_ptr<icu::TimeZone> previous_;
};

}  // namespace qmtest

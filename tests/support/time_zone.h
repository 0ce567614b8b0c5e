// The process's default time zone (ICU's, which the system's local times follow), fixed for a test.
#pragma once

#include <unicode/timezone.h>

#include <memory>

namespace qmtest {

// Replaces the default time zone for its lifetime.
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

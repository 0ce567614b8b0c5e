// SQDateFormatter: turns dates into text and back with one fixed pattern, in GMT and the "en_US"
// locale, so that stored dates read the same on every device whatever its time zone or language.
//
// Made by SQDatabase::storeableDateFormat and shared by the connections that install it.
// Thread-safe. A text that does not match the pattern parses to nothing, never to a wrong date.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

class SQDateFormatter {
 public:
  // nullptr when the pattern is not one the formatter can use.
  static std::shared_ptr<SQDateFormatter> withFormat(const std::string& pattern);
  ~SQDateFormatter();

  const std::string& dateFormat() const { return pattern_; }
  std::string stringFromDate(ns::Date date) const;
  std::optional<ns::Date> dateFromString(std::string_view text) const;

 private:
  struct Format;
  SQDateFormatter(std::string pattern, std::unique_ptr<Format> format);

  std::string pattern_;
  mutable std::mutex mutex_;  // formatting objects are not safe to share between threads
  std::unique_ptr<Format> format_;
};

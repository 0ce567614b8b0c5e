/*
 * Formats and parses dates with one ICU SimpleDateFormat built from a pattern, fixed to the en_US
 * locale and GMT. withFormat is the only way to build one, and it returns nullptr when ICU rejects
 * the pattern. Both conversions run the shared format under mutex_ and turn the result into the
 * caller's type only after the lock is released.
 */
#include "src/sql/sq_date_formatter.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <limits>

namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

struct SQDateFormatter::Format {
  icu::SimpleDateFormat format;
};

std::shared_ptr<SQDateFormatter> SQDateFormatter::withFormat(const std::string& pattern) {
  if (pattern.size() > 1024) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::unique_ptr<Format>(new Format{icu::SimpleDateFormat(unicode(pattern), icu::Locale("en_US"), status)});
  if (U_FAILURE(status)) return nullptr;
  format->format.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
  return std::shared_ptr<SQDateFormatter>(new SQDateFormatter(pattern, std::move(format)));
}

SQDateFormatter::SQDateFormatter(std::string pattern, std::unique_ptr<Format> format)
    : pattern_(std::move(pattern)), format_(std::move(format)) {}

SQDateFormatter::~SQDateFormatter() = default;

std::string SQDateFormatter::stringFromDate(ns::Date date) const {
  icu::UnicodeString out;
  {
    std::lock_guard lock(mutex_);
    // ns::Date holds seconds and ICU's UDate holds milliseconds, so 1.5 seconds is passed as 1500.
    format_->format.format(static_cast<UDate>(date.secondsSince1970 * 1000.0), out);
  }
  std::string text;
  out.toUTF8String(text);
  return text;
}

std::optional<ns::Date> SQDateFormatter::dateFromString(std::string_view text) const {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4)) return std::nullopt;
  icu::UnicodeString input = unicode(text);
  icu::ParsePosition position(0);
  UDate millis;
  {
    std::lock_guard lock(mutex_);
    millis = format_->format.parse(input, position);
  }
  // Parsing must use up the whole input: text that matches the pattern but has characters after it
  // stops the index short of length() and gives nothing.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return ns::Date{millis / 1000.0};
}

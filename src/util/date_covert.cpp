#include "src/util/date_covert.h"

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>

#include "platform/foundation/clock.h"

namespace DateCovert {

std::optional<double> parseServerTime(std::string_view text) {
  // Far longer than any stamp; keeps the length cast below in range.
  if (text.size() > 256) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // A fixed-format stamp from the server: read it the same way whatever the user's locale and
  // calendar, only the time zone is the device's.
  icu::SimpleDateFormat format(icu::UnicodeString(u"yyyy-MM-dd H:mm:ss"), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return std::nullopt;
  format.setLenient(false);
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  UDate millis = format.parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return millis / 1000.0;
}

std::string covertDateWithString(std::string_view text) {
  double interval = 0;
  if (auto stamp = parseServerTime(text)) interval = std::fabs(*stamp - ns::Clock::nowSeconds());
  // Whole seconds first, then whole units, both truncated.
  int64_t seconds = interval < 9.0e18 ? static_cast<int64_t>(interval) : INT64_MAX;
  if (seconds < 60) return "刚刚";
  if (seconds < 3600) return std::to_string(seconds / 60) + "分钟前";
  if (seconds < 86400) return std::to_string(seconds / 3600) + "小时前";
  return std::to_string(seconds / 86400) + "天前";
}

}  // namespace DateCovert

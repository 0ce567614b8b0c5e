/*
 * Implements the built-in template modifiers and their one-time registration. kModifiers pairs
 * each public name with a selector and a member function. shareInstance binds those selectors
 * once, and systemFunctionRegister, guarded by gMutex and gRegistered, adds each name to Mold's
 * registry with the shared instance as owner. Each modifier reads the {"value", "params"}
 * dictionary through valueText, param and joinedFormat. The date modifiers share formatDate, and
 * floatFormat screens its pattern with isSingleFloatingFormat before snprintf sees it.
 */
#include "src/uikit/mold_system_function.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/utf16.h"
#include "src/uikit/grv_function_registry.h"
#include "src/uikit/mold.h"
#include "src/util/grv_object_verifier.h"

NS_DEFINE_CLASS(Mold_SystemFunction, ns::Object)

namespace {

using Modifier = ns::Value (Mold_SystemFunction::*)(const ns::Dictionary&) const;

struct MoldRegistration {
  const char* name;
  const char* selector;
  Modifier method;
};

// The registered name and the selector differ for "default", whose method is theDefault; the
// registry key is the first column.
constexpr MoldRegistration kModifiers[] = {
    {"replace", "replace:", &Mold_SystemFunction::replace},
    {"length", "length:", &Mold_SystemFunction::length},
    {"dateFormat", "dateFormat:", &Mold_SystemFunction::dateFormat},
    {"dateOffset", "dateOffset:", &Mold_SystemFunction::dateOffset},
    {"floatFormat", "floatFormat:", &Mold_SystemFunction::floatFormat},
    {"default", "theDefault:", &Mold_SystemFunction::theDefault},
    {"truncate", "truncate:", &Mold_SystemFunction::truncate},
};

std::mutex gMutex;
bool gRegistered = false;

std::string valueText(const ns::Dictionary& argument) { return GRVObjectVerifier::toString(argument.get("value")); }

ns::Array params(const ns::Dictionary& argument) { return GRVObjectVerifier::toArray(argument.get("params")); }

// Argument index (the modifier's name is index 0), when it was given.
std::optional<ns::Value> param(const ns::Dictionary& argument, size_t index) {
  ns::Array list = params(argument);
  // An absent argument gives nullopt, which a caller can tell apart from an empty one.
  if (index >= list.size()) return std::nullopt;
  return list[index];
}

// The arguments from index 1 joined again with the ":" the stage was split on.
std::string joinedFormat(const ns::Dictionary& argument) {
  ns::Array list = params(argument);
  std::string format;
  // Example: the stage "dateFormat:%H:%i" arrives as "dateFormat", "%H", "%i" and is joined back
  // to "%H:%i"; a stage with no arguments gives empty text.
  for (size_t i = 1; i < list.size(); ++i) {
    if (i > 1) format += ":";
    format += GRVObjectVerifier::toString(list[i]);
  }
  return format;
}

void replaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  // An empty search would match at every position without advancing, so it leaves the text
  // unchanged.
  if (search.empty()) return;
  // Searching resumes after the inserted replacement, so a replacement that contains search is not
  // replaced again: replacing "a" with "aa" in "aa" gives "aaaa".
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

std::string twoDigits(int32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

// The seconds of value as calendar fields of the device's time zone, filled into format; empty
// when the moment lies outside the calendar's range.
std::string formatDate(const std::string& value, const std::string& format) {
  double millis = static_cast<double>(GRVObjectVerifier::toInteger(ns::Value(value))) * 1000.0;
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return "";
  // Strict, so a moment past the calendar's ends fails instead of being pinned to them.
  calendar.setLenient(false);
  calendar.setTime(millis, status);
  int32_t year = calendar.get(UCAL_YEAR, status);
  // UCAL_MONTH counts from 0 and UCAL_DAY_OF_WEEK from UCAL_SUNDAY, hence the +1 here and the
  // subtraction below that makes Sunday 0.
  int32_t month = calendar.get(UCAL_MONTH, status) + 1;
  int32_t day = calendar.get(UCAL_DATE, status);
  int32_t hour = calendar.get(UCAL_HOUR_OF_DAY, status);
  int32_t minute = calendar.get(UCAL_MINUTE, status);
  int32_t second = calendar.get(UCAL_SECOND, status);
  int32_t weekday = calendar.get(UCAL_DAY_OF_WEEK, status) - UCAL_SUNDAY;
  if (U_FAILURE(status)) return "";

  std::string yearText = std::to_string(year);
  std::string text = format;
  // %Y goes before %y, and each replacement inserts only digits, so no later pass finds a
  // directive inside an earlier pass's output.
  replaceAll(text, "%Y", yearText);
  // Example: 2024 gives "24"; a year of two digits or fewer gives empty text.
  replaceAll(text, "%y", yearText.size() > 2 ? yearText.substr(2) : "");
  replaceAll(text, "%m", twoDigits(month));
  replaceAll(text, "%d", twoDigits(day));
  replaceAll(text, "%H", twoDigits(hour));
  replaceAll(text, "%i", twoDigits(minute));
  replaceAll(text, "%s", twoDigits(second));
  replaceAll(text, "%w", std::to_string(weekday));
  return text;
}

// Whether format is literal text (with %% for a percent sign) around exactly one floating
// conversion whose width and precision stay small, so it is safe to hand to snprintf.
bool isSingleFloatingFormat(std::string_view format) {
  // Example: in "%.2f" there are no flags, an empty width, ".2" as the precision and 'f' as the
  // conversion, so it counts one conversion and is accepted. "%123f" fails at its three-digit
  // width, and "%d" or a second %f also fail.
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    auto smallNumber = [&] {
      size_t from = i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
      return i - from <= 2;
    };
    if (!smallNumber()) return false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!smallNumber()) return false;
    }
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size() || std::string_view("fFeEgGaA").find(format[i]) == std::string_view::npos) return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

std::shared_ptr<Mold_SystemFunction> Mold_SystemFunction::shareInstance() {
  // Runs once, under C++ static initialisation, and registers each selector's member before the
  // first instance exists.
  static const std::shared_ptr<Mold_SystemFunction> shared = [] {
    for (const MoldRegistration& r : kModifiers) addDictionaryMethod<Mold_SystemFunction>(r.selector, r.method);
    return std::make_shared<Mold_SystemFunction>();
  }();
  return shared;
}

void Mold_SystemFunction::systemFunctionRegister() {
  std::lock_guard lock(gMutex);
  if (gRegistered) return;
  gRegistered = true;
  auto shared = shareInstance();
  for (const MoldRegistration& r : kModifiers) Mold::functionRegisterWithName(r.name, shared, r.selector);
}

void Mold_SystemFunction::resetForTesting() {
  std::lock_guard lock(gMutex);
  gRegistered = false;
}

// With fewer than two arguments the value passes through, so "replace:x" alone leaves it
// unchanged.
ns::Value Mold_SystemFunction::replace(const ns::Dictionary& argument) const {
  std::string text = valueText(argument);
  auto search = param(argument, 1);
  auto replacement = param(argument, 2);
  if (!search || !replacement) return ns::Value(text);
  std::string needle = GRVObjectVerifier::toString(*search);
  std::string with = GRVObjectVerifier::toString(*replacement);
  replaceAll(text, needle, with);
  return ns::Value(text);
}

ns::Value Mold_SystemFunction::length(const ns::Dictionary& argument) const {
  return ns::Value(std::to_string(ns::utf16::length(valueText(argument))));
}

ns::Value Mold_SystemFunction::dateFormat(const ns::Dictionary& argument) const {
  return ns::Value(formatDate(valueText(argument), joinedFormat(argument)));
}

ns::Value Mold_SystemFunction::dateOffset(const ns::Dictionary& argument) const {
  std::string value = valueText(argument);
  double seconds = static_cast<double>(GRVObjectVerifier::toInteger(ns::Value(value)));
  // d is negative for a future moment, which therefore falls into the first branch.
  double d = ns::Clock::nowSeconds() - seconds;
  if (d < 60) return ns::Value("刚刚");
  if (d < 3600) return ns::Value(std::to_string(static_cast<int>(d / 60)) + "分钟前");
  // Example: d = 7300 gives 7300 / 3600 = 2, so "2小时前"; from 43200 seconds on, the date is
  // formatted instead.
  if (d < 43200) return ns::Value(std::to_string(static_cast<int>(d / 3600)) + "小时前");
  return ns::Value(formatDate(value, joinedFormat(argument)));
}

ns::Value Mold_SystemFunction::floatFormat(const ns::Dictionary& argument) const {
  std::string text = valueText(argument);
  auto format = param(argument, 1);
  std::string pattern = format ? GRVObjectVerifier::toString(*format) : std::string();
  // A missing or rejected pattern returns the original text, unformatted.
  if (!isSingleFloatingFormat(pattern)) return ns::Value(text);
  double number = GRVObjectVerifier::toFloat(ns::Value(text));
  // The first call only measures the output; the buffer then gets one more byte for the
  // terminator, which resize drops.
  int needed = std::snprintf(nullptr, 0, pattern.c_str(), number);
  if (needed < 0) return ns::Value(text);
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern.c_str(), number);
  out.resize(static_cast<size_t>(needed));
  return ns::Value(out);
}

ns::Value Mold_SystemFunction::theDefault(const ns::Dictionary& argument) const {
  std::string text = valueText(argument);
  if (!text.empty()) return ns::Value(text);
  auto fallback = param(argument, 1);
  return ns::Value(fallback ? GRVObjectVerifier::toString(*fallback) : std::string());
}

ns::Value Mold_SystemFunction::truncate(const ns::Dictionary& argument) const {
  std::string text = valueText(argument);
  auto limitArgument = param(argument, 1);
  auto ellipsisArgument = param(argument, 2);
  auto middleArgument = param(argument, 3);
  int64_t limit = limitArgument ? GRVObjectVerifier::toInteger(*limitArgument) : 80;
  std::string ellipsis = ellipsisArgument ? GRVObjectVerifier::toString(*ellipsisArgument) : "...";
  bool middle = middleArgument && GRVObjectVerifier::toNumber(*middleArgument).boolValue();

  if (limit <= 0) return ns::Value("");
  const size_t length = ns::utf16::length(text);
  // A value within the limit is left whole; the cut below then never reaches past its end.
  if (length <= static_cast<uint64_t>(limit)) return ns::Value(text);
  const size_t L = static_cast<size_t>(limit);
  // keep is what the limit leaves for text once the ellipsis is paid for, and never goes below 0:
  // a limit of 5 with "..." keeps 2, and an ellipsis longer than the limit leaves only the
  // ellipsis.
  const size_t keep = L - std::min(L, ns::utf16::length(ellipsis));
  if (!middle) return ns::Value(ns::utf16::prefix(text, keep) + ellipsis);
  // Example: with 10 units and a limit of 5, half is 1, giving the first unit, "..." and the last
  // unit, five units in all; an odd keep loses one unit to the division.
  const size_t half = keep / 2;
  return ns::Value(ns::utf16::prefix(text, half) + ellipsis + ns::utf16::suffixFrom(text, length - half));
}

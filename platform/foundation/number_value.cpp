/*
 * Converts a Value to int32, int64 or bool. Numbers go through the Value's own conversions, and
 * strings through a scan of leading white space, an optional sign and decimal digits. Every other
 * kind gives 0 or false. The two integer functions share leadingInteger and differ only in the
 * range they clamp to.
 */
#include "platform/foundation/number_value.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace ns {

namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text's leading integer, clamped to [low, high].
int64_t leadingInteger(std::string_view text, int64_t low, int64_t high) {
  size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate toward the sign's bound so the most negative value is reachable.
  const uint64_t bound = negative ? static_cast<uint64_t>(-(low + 1)) + 1 : static_cast<uint64_t>(high);
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // When one more digit would pass bound, magnitude sticks at bound while the remaining digits
    // are still consumed, so "99999999999" as int32 gives 2147483647 instead of wrapping.
    magnitude = magnitude > (bound - digit) / 10 ? bound : magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // When low is the int64 minimum, a magnitude of 2^63 cannot be negated as int64_t, so low itself
  // is returned for any magnitude equal to the bound.
  return magnitude == bound ? low : -static_cast<int64_t>(magnitude);
}

}  // namespace

int32_t intValue(const Value& value) {
  if (value.isNumber()) return value.int32Value();
  if (const std::string* text = value.asString()) {
    return static_cast<int32_t>(
        leadingInteger(*text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
  return 0;
}

int64_t integerValue(const Value& value) {
  if (value.isNumber()) return value.int64Value();
  if (const std::string* text = value.asString()) {
    return leadingInteger(*text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  }
  return 0;
}

bool boolValue(const Value& value) {
  if (value.isNumber()) return value.doubleValue() != 0;
  const std::string* text = value.asString();
  if (!text) return false;
  size_t i = 0;
  while (i < text->size() && isWhiteSpace((*text)[i])) ++i;
  if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) ++i;
  while (i < text->size() && (*text)[i] == '0') ++i;
  if (i == text->size()) return false;
  const char c = (*text)[i];
  // Only the first remaining character decides: "yellow" is true, and "0x1" is false because 'x'
  // follows the zero.
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace ns

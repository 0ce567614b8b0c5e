/*
 * Coerces loosely typed values. toNumber checks a whole-string decimal grammar before handing the
 * text to strtoll or strtod, and toInteger and toFloat go through it. toString, toDictionary and
 * toArray pass matching kinds through and fall back to empty values. objectDebuger applies a
 * randomly chosen coercion, or null, to each value of a dictionary copy.
 */
#include "src/util/grv_object_verifier.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/foundation/random.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts -?digits(.digits?)?([eE][+-]?digits)? or -?.digits..., the whole text and nothing else.
// Integers that fit stay integers; everything else is a double.
std::optional<ns::Value> parseNumber(const std::string& text) {
  // The text is walked once. The digit counts record whether any digits came before and after the
  // point.
  size_t i = 0, n = text.size();
  if (i < n && text[i] == '-') ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < n && isDigit(text[i])) ++i, ++intDigits;
  bool integral = true;
  if (i < n && text[i] == '.') {
    integral = false;
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++fracDigits;
  }
  // A lone "-", "." or "-." has no digits and is rejected, while "5." and ".5" pass.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    integral = false;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && isDigit(text[i])) ++i, ++expDigits;
    // "1e" or "1e+" with no exponent digits fails.
    if (expDigits == 0) return std::nullopt;
  }
  // Trailing text, spaces included, rejects the whole string.
  if (i != n) return std::nullopt;
  if (integral) {
    // strtoll only sets errno on failure, so it is cleared first.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Beyond the int64 range strtoll reports ERANGE, and the text falls through to strtod, so
    // "99999999999999999999" becomes a double.
    if (errno == 0) return ns::Value(static_cast<int64_t>(v));
  }
  double d = std::strtod(text.c_str(), nullptr);
  // Overflow to infinity, as with "1e999", rejects the text, so toNumber gives 0.
  if (!std::isfinite(d)) return std::nullopt;
  return ns::Value(d);
}

}  // namespace

std::string GRVObjectVerifier::toString(const ns::Value& value) {
  switch (value.kind()) {
    case ns::Value::Kind::String: return *value.asString();
    case ns::Value::Kind::Bool: return *value.asBool() ? "1" : "0";
    case ns::Value::Kind::Int:
    case ns::Value::Kind::UInt:
    // Numbers use the value's description as their decimal text.
    case ns::Value::Kind::Double: return value.description();
    default: return "";
  }
}

ns::Value GRVObjectVerifier::toNumber(const ns::Value& value) {
  if (value.isNumber()) return value;
  if (const std::string* text = value.asString()) {
    if (auto number = parseNumber(*text)) return *number;
  }
  // Non-numeric strings and every other kind become the integer 0.
  return ns::Value(0);
}

int64_t GRVObjectVerifier::toInteger(const ns::Value& value) { return toNumber(value).int64Value(); }

float GRVObjectVerifier::toFloat(const ns::Value& value) { return static_cast<float>(toNumber(value).doubleValue()); }

ns::Dictionary GRVObjectVerifier::toDictionary(const ns::Value& value) {
  if (const ns::Dictionary* dictionary = value.asDictionary()) return *dictionary;
  return {};
}

ns::Array GRVObjectVerifier::toArray(const ns::Value& value) {
  if (const ns::Array* array = value.asArray()) return *array;
  return {};
}

bool GRVObjectVerifier::isValidIndexInArray(const ns::Value& value, int64_t index) {
  const ns::Array* array = value.asArray();
  // Negative indices fail before the cast, which would otherwise turn them into huge unsigned
  // values.
  return array && index >= 0 && static_cast<uint64_t>(index) < array->size();
}

ns::Dictionary GRVObjectVerifier::objectDebuger(const ns::Value& value) {
  ns::Dictionary result = toDictionary(value);
  for (const ns::Value& key : result.keys()) {
    ns::Value original = result.get(key);
    // r is uniform over 0..125. 0-25 (26 values) picks toString, 26-50, 51-75 and 76-100 (25 each)
    // pick the other coercions, and 101-125 (25) picks null.
    uint32_t r = ns::Random::arc4randomUniform(126);
    ns::Value replaced;
    if (r <= 25) {
      replaced = toString(original);
    } else if (r <= 50) {
      replaced = toNumber(original);
    } else if (r <= 75) {
      replaced = toDictionary(original);
    } else if (r <= 100) {
      replaced = toArray(original);
    } else {
      replaced = ns::Value::null();
    }
    result.set(key, std::move(replaced));
  }
  return result;
}

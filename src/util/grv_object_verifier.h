// GRVObjectVerifier: coerces untrusted values (mostly from JSON replies and markup) to the kind the
// caller expects. Every coercion answers bad input with the empty text, 0 or an empty container;
// none throws. Stateless and thread-safe (objectDebuger draws from ns::Random).
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/value.h"

class GRVObjectVerifier {
 public:
  // A string as it is; a number as its decimal text (booleans "1" and "0"); anything else "".
  static std::string toString(const ns::Value& value);
  // A number as it is; a string that is wholly a decimal number (optional minus sign, digits,
  // optional fraction and exponent) as that number; anything else 0.
  static ns::Value toNumber(const ns::Value& value);
  static int64_t toInteger(const ns::Value& value);
  static float toFloat(const ns::Value& value);
  static ns::Dictionary toDictionary(const ns::Value& value);
  static ns::Array toArray(const ns::Value& value);
  static bool isValidIndexInArray(const ns::Value& value, int64_t index);
  // A copy of a dictionary whose every value is replaced, at random, by its toString, toNumber,
  // toDictionary or toArray coercion or by null: for trying callers against mistyped replies.
  // Anything but a dictionary gives an empty one.
  static ns::Dictionary objectDebuger(const ns::Value& value);
};

// ns::DecimalNumber: an exact decimal number, as the platform's NSDecimalNumber holds one.
//
// The value is sign × digits × 10^exponent with at most 38 significant digits; as on the platform,
// a text with more digits is rounded (half away from zero) to 38, and a value that no mantissa of
// 38 digits with an exponent from -128 to 127 can hold is refused. Zero has no sign. Within those
// bounds a number read from text is kept exactly, not as a double, and stringValue writes it back
// in plain form: no exponent, no trailing zeros after the point ("1E+2" is "100", "0.50" is "0.5").
//
// Immutable once made, so instances may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"

namespace ns {

class DecimalNumber : public Object {
  NS_DECLARE_CLASS(DecimalNumber)
 public:
  static constexpr int kMaximumDigits = 38;
  static constexpr int kMinimumExponent = -128;
  static constexpr int kMaximumExponent = 127;

  DecimalNumber() = default;

  // Reads an optional sign, digits with an optional fraction, and an optional exponent ("e" or "E",
  // an optional sign, digits), and nothing else. nullptr when the text is not such a number or the
  // value lies outside the bounds above.
  static std::shared_ptr<DecimalNumber> decimalNumberWithString(std::string_view text);

  // The plain decimal form of any finite double, from the shortest digits that read back as the
  // same double ("1e+20" is "100000000000000000000"); negative zero is "0". Empty when the double
  // is infinite or not a number. Not bound by the limits above.
  static std::optional<std::string> plainString(double value);

  std::string stringValue() const;
  double doubleValue() const;
  bool isNegative() const { return negative_; }
  // The value as a 64-bit integer when it is a whole number that fits.
  std::optional<int64_t> exactInt64() const;
  std::optional<uint64_t> exactUInt64() const;

  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  std::string description() const override { return stringValue(); }

 private:
  bool negative_ = false;
  std::string digits_;  // significant digits, no leading or trailing zero; empty for zero
  int32_t exponent_ = 0;
};

}  // namespace ns

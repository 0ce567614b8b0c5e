/*
 * Reads decimal text into a sign, significant digits and a power of ten, rounded half away from
 * zero to kMaximumDigits, and writes such parts back in plain notation. decimalNumberWithString
 * checks the exponent bounds before building a number, and plainString runs the same parser over a
 * double's shortest scientific form. Because parsing always strips leading and trailing zeros and
 * unsigns zero, equality, hashing and the integer conversions work directly on the stored fields.
 */
#include "platform/foundation/decimal_number.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace ns {

NS_DEFINE_CLASS_NAMED(DecimalNumber, Object, "NSDecimalNumber")

namespace {

// A decimal read from text: negative × digits × 10^exponent, digits without leading or trailing
// zeros (empty for zero), rounded to kMaximumDigits.
struct Parts {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Long digit runs are read as they stream by: only one digit past the kept ones matters for the
// rounding, and the exponent saturates far beyond any bound so that a huge one cannot overflow.
std::optional<Parts> parseParts(std::string_view text) {
  // One digit beyond the kept 38 is stored so the rounding step can look at it.
  constexpr size_t kKept = DecimalNumber::kMaximumDigits + 1;
  constexpr int64_t kExponentCap = int64_t{1} << 40;
  Parts p;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) p.negative = text[i++] == '-';
  int64_t scale = 0;
  auto take = [&](char c, bool inFraction) {
    // Leading zeros are not stored, but in the fraction they still lower the scale: "0.05" skips
    // both zeros, ends with scale -2 and gives 5 × 10^-2.
    if (p.digits.empty() && c == '0') {
      if (inFraction) --scale;
    } else if (p.digits.size() < kKept) {
      p.digits += c;
      if (inFraction) --scale;
    } else if (!inFraction) {
      ++scale;
    }
  };
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) take(text[i++], false);
  // At least one integer digit is required, so ".5" is refused; the check after the point refuses
  // "1." in the same way.
  if (i == start) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    start = ++i;
    while (i < text.size() && isDigit(text[i])) take(text[i++], true);
    if (i == start) return std::nullopt;
  }
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
    start = i;
    while (i < text.size() && isDigit(text[i])) {
      // The exponent stops growing once it reaches 2^40, but its remaining digits are still
      // consumed, so a huge exponent cannot overflow.
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  // Any leftover character, whitespace included, refuses the text.
  if (i != text.size()) return std::nullopt;
  p.exponent = scale + exponent;

  if (p.digits.size() > static_cast<size_t>(DecimalNumber::kMaximumDigits)) {
    // Rounding looks only at the 39th digit; the sign is held apart, so rounding up the magnitude
    // is half away from zero.
    const bool roundUp = p.digits[DecimalNumber::kMaximumDigits] >= '5';
    p.exponent += static_cast<int64_t>(p.digits.size()) - DecimalNumber::kMaximumDigits;
    p.digits.resize(DecimalNumber::kMaximumDigits);
    if (roundUp) {
      size_t at = p.digits.size();
      while (at > 0 && p.digits[at - 1] == '9') p.digits[--at] = '0';
      if (at == 0) {
        p.digits.insert(p.digits.begin(), '1');
        p.digits.pop_back();
        ++p.exponent;
      } else {
        ++p.digits[at - 1];
      }
    }
  }
  // Trailing zeros move into the exponent: "1500" becomes digits "15" with exponent 2.
  while (!p.digits.empty() && p.digits.back() == '0') {
    p.digits.pop_back();
    ++p.exponent;
  }
  if (p.digits.empty()) {
    // Zero is normalized to no sign and exponent 0, so "-0.00" equals "0".
    p.negative = false;
    p.exponent = 0;
  }
  return p;
}

std::string plain(bool negative, const std::string& digits, int64_t exponent) {
  if (digits.empty()) return "0";
  std::string out = negative ? "-" : "";
  const int64_t k = static_cast<int64_t>(digits.size());
  // For example, "15" with exponent 2 gives "1500", with exponent -1 gives "1.5", and with
  // exponent -3 takes the last branch as "0.015".
  if (exponent >= 0) {
    out += digits;
    out.append(static_cast<size_t>(exponent), '0');
  } else if (k + exponent > 0) {
    const size_t point = static_cast<size_t>(k + exponent);
    out.append(digits, 0, point).append(".").append(digits, point);
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-(k + exponent)), '0');
    out += digits;
  }
  return out;
}

}  // namespace

std::shared_ptr<DecimalNumber> DecimalNumber::decimalNumberWithString(std::string_view text) {
  auto parts = parseParts(text);
  if (!parts) return nullptr;
  // The platform's mantissa may carry trailing zeros to bring a large exponent into range.
  const int64_t spare = kMaximumDigits - static_cast<int64_t>(parts->digits.size());
  // Zero is accepted whatever exponent the text had; parsing has already set its exponent to 0.
  if (!parts->digits.empty() &&
      (parts->exponent < kMinimumExponent || parts->exponent > kMaximumExponent + spare)) {
    return nullptr;
  }
  auto number = std::make_shared<DecimalNumber>();
  number->negative_ = parts->negative;
  number->digits_ = std::move(parts->digits);
  // The bounds checked above keep the exponent within -128..165, so the cast to int32_t keeps it
  // exactly.
  number->exponent_ = static_cast<int32_t>(parts->exponent);
  return number;
}

std::optional<std::string> DecimalNumber::plainString(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buf[64];
  // Scientific format without a precision gives the shortest digits that read back as the same
  // double, such as "1e+20", which parseParts accepts.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  auto parts = parseParts(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  if (!parts) return std::nullopt;
  return plain(parts->negative, parts->digits, parts->exponent);
}

std::string DecimalNumber::stringValue() const { return plain(negative_, digits_, exponent_); }

double DecimalNumber::doubleValue() const {
  if (digits_.empty()) return 0;
  std::string text = digits_ + "e" + std::to_string(exponent_);
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return negative_ ? -d : d;
}

std::optional<uint64_t> DecimalNumber::exactUInt64() const {
  if (negative_ || exponent_ < 0) return std::nullopt;
  // A uint64_t has at most 20 decimal digits, so anything longer cannot fit.
  if (digits_.size() + static_cast<size_t>(exponent_) > 20) return std::nullopt;
  uint64_t v = 0;
  for (size_t i = 0; i < digits_.size() + static_cast<size_t>(exponent_); ++i) {
    const unsigned d = i < digits_.size() ? static_cast<unsigned>(digits_[i] - '0') : 0;
    // Checks before multiplying: v * 10 + d stays within UINT64_MAX only while v ≤ (UINT64_MAX -
    // d) / 10.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<int64_t> DecimalNumber::exactInt64() const {
  if (!negative_) {
    auto u = exactUInt64();
    if (!u || *u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(*u);
  }
  DecimalNumber magnitude = *this;
  magnitude.negative_ = false;
  auto u = magnitude.exactUInt64();
  // A magnitude of 2^63 is allowed because that is INT64_MIN's magnitude. Negating in unsigned
  // arithmetic and then casting yields the negative value.
  if (!u || *u > uint64_t{1} << 63) return std::nullopt;
  return static_cast<int64_t>(0 - *u);
}

bool DecimalNumber::isEqual(const Object& other) const {
  auto* d = dynamic_cast<const DecimalNumber*>(&other);
  // Field equality is value equality only because parsing always normalizes the digits, the
  // exponent and the sign of zero.
  return d && d->negative_ == negative_ && d->exponent_ == exponent_ && d->digits_ == digits_;
}

size_t DecimalNumber::hash() const {
  // Hashes the same three fields that isEqual compares, so equal numbers hash alike.
  return std::hash<std::string>()(digits_) ^ (static_cast<size_t>(exponent_) * 31) ^ (negative_ ? 1 : 0);
}

}  // namespace ns

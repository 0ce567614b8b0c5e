// ns::TextCheckingResult: one finding in a text: a regular-expression match with its groups, or a
// link, phone number, date, address or transit detail found by the data detector.
//
// Ranges count UTF-16 code units of the text that was searched. A group that took no part in the
// match has the range {kNotFound, 0}. Results are values with identity only for their use in
// arrays of links: equal when type, ranges and payload are equal. Archived under the class name
// "NSTextCheckingResult"; a damaged archive decodes as nil. Immutable once made; thread-safe to
// read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/utf16.h"
#include "platform/foundation/value.h"

namespace ns {

// The platform's checking types; masks combine them.
enum class TextCheckingType : uint64_t {
  Orthography = 1ull << 0,
  Spelling = 1ull << 1,
  Grammar = 1ull << 2,
  Date = 1ull << 3,
  Address = 1ull << 4,
  Link = 1ull << 5,
  Quote = 1ull << 6,
  Dash = 1ull << 7,
  Replacement = 1ull << 8,
  Correction = 1ull << 9,
  RegularExpression = 1ull << 10,
  PhoneNumber = 1ull << 11,
  TransitInformation = 1ull << 12,
};
using TextCheckingTypes = uint64_t;
inline constexpr TextCheckingTypes kTextCheckingAllSystemTypes = 0xffffffffull;
inline constexpr TextCheckingTypes mask(TextCheckingType t) { return static_cast<TextCheckingTypes>(t); }

// Keys of the components of address and transit results.
inline constexpr const char* kTextCheckingNameKey = "Name";
inline constexpr const char* kTextCheckingStreetKey = "Street";
inline constexpr const char* kTextCheckingCityKey = "City";
inline constexpr const char* kTextCheckingZIPKey = "ZIP";
inline constexpr const char* kTextCheckingCountryKey = "Country";
inline constexpr const char* kTextCheckingPhoneKey = "Phone";
inline constexpr const char* kTextCheckingAirlineKey = "Airline";
inline constexpr const char* kTextCheckingFlightKey = "Flight";

class RegularExpression;

class TextCheckingResult : public Object {
  NS_DECLARE_CLASS(TextCheckingResult)
 public:
  TextCheckingResult() = default;

  static std::shared_ptr<TextCheckingResult> regularExpressionCheckingResultWithRanges(
      std::vector<utf16::Range> ranges, std::shared_ptr<const RegularExpression> expression);
  // url is the link's absolute text ("http://www.a.cn" for a bare "www.a.cn").
  static std::shared_ptr<TextCheckingResult> linkCheckingResultWithRange(utf16::Range range, std::string url);
  static std::shared_ptr<TextCheckingResult> phoneNumberCheckingResultWithRange(utf16::Range range,
                                                                                std::string phoneNumber);
  static std::shared_ptr<TextCheckingResult> dateCheckingResultWithRange(utf16::Range range, Date date,
                                                                         std::optional<std::string> timeZone = {},
                                                                         double duration = 0);
  static std::shared_ptr<TextCheckingResult> addressCheckingResultWithRange(utf16::Range range, Dictionary components);
  static std::shared_ptr<TextCheckingResult> transitInformationCheckingResultWithRange(utf16::Range range,
                                                                                       Dictionary components);

  TextCheckingType resultType() const { return type_; }
  utf16::Range range() const { return ranges_.empty() ? utf16::Range{utf16::kNotFound, 0} : ranges_[0]; }
  // 1 + the number of groups for a regular-expression match, 1 for the other kinds.
  size_t numberOfRanges() const { return ranges_.size(); }
  // {kNotFound, 0} past the last range.
  utf16::Range rangeAtIndex(size_t index) const;
  const std::shared_ptr<const RegularExpression>& regularExpression() const { return expression_; }

  const std::string& URL() const { return text_; }
  const std::string& phoneNumber() const { return text_; }
  const std::optional<Date>& date() const { return date_; }
  const std::optional<std::string>& timeZone() const { return timeZone_; }
  double duration() const { return duration_; }
  const Dictionary& addressComponents() const { return components_; }
  const Dictionary& components() const { return components_; }

  // The same result with every range moved by offset (a match found in a part of a text).
  std::shared_ptr<TextCheckingResult> resultByAdjustingRangesWithOffset(int64_t offset) const;

  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  std::string description() const override;
  void encodeWithCoder(KeyedArchiver& coder) const override;
  bool initWithCoder(KeyedUnarchiver& coder) override;

 private:
  TextCheckingType type_ = TextCheckingType::RegularExpression;
  std::vector<utf16::Range> ranges_;
  std::shared_ptr<const RegularExpression> expression_;
  std::string text_;  // URL or phone number
  std::optional<Date> date_;
  std::optional<std::string> timeZone_;
  double duration_ = 0;
  Dictionary components_;
};

using TextCheckingResultPtr = std::shared_ptr<TextCheckingResult>;

}  // namespace ns

/*
 * Builds, compares, hashes, prints and archives text checking results. Each factory makes a fresh
 * shared object, sets the type tag and fills only the fields that kind uses; every non-regex kind
 * stores exactly one range. encodeWithCoder writes the type, the ranges as [location, length]
 * pairs and only the optional fields that are set. initWithCoder reads them back in the same
 * shape, answering false on a bad type or bad ranges, and rebuilds any expression from its pattern
 * and options.
 */
#include "platform/text/text_checking_result.h"

#include "platform/foundation/keyed_archiver.h"
#include "platform/text/regular_expression.h"

namespace ns {

NS_DEFINE_CODABLE_CLASS_NAMED(TextCheckingResult, Object, "NSTextCheckingResult")

namespace {

// Archive keys; initWithCoder must read the same strings encodeWithCoder writes, or fields come
// back empty.
constexpr const char* kTypeKey = "NSResultType";
constexpr const char* kRangesKey = "NSRanges";
constexpr const char* kTextKey = "NSText";
constexpr const char* kDateKey = "NSDate";
constexpr const char* kTimeZoneKey = "NSTimeZone";
constexpr const char* kDurationKey = "NSDuration";
constexpr const char* kComponentsKey = "NSComponents";
constexpr const char* kPatternKey = "NSPattern";
constexpr const char* kOptionsKey = "NSOptions";

// A power of two has one bit set, so t & (t - 1) is zero: Date (8) passes, 24 (Date | Address)
// fails, and 1 << 13 fails the upper bound.
bool isKnownType(uint64_t t) {
  // Exactly one bit among the types the platform defines.
  return t != 0 && (t & (t - 1)) == 0 && t <= mask(TextCheckingType::TransitInformation);
}

}  // namespace

// The vector is kept as given, so its order sets rangeAtIndex; the expression is shared, not
// copied.
std::shared_ptr<TextCheckingResult> TextCheckingResult::regularExpressionCheckingResultWithRanges(
    std::vector<utf16::Range> ranges, std::shared_ptr<const RegularExpression> expression) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::RegularExpression;
  r->ranges_ = std::move(ranges);
  r->expression_ = std::move(expression);
  return r;
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::linkCheckingResultWithRange(utf16::Range range,
                                                                                    std::string url) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::Link;
  // A single range, so numberOfRanges() is 1 and range() equals rangeAtIndex(0).
  r->ranges_ = {range};
  // URL() and phoneNumber() both read text_, so the type tells which meaning applies.
  r->text_ = std::move(url);
  return r;
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::phoneNumberCheckingResultWithRange(utf16::Range range,
                                                                                           std::string phoneNumber) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::PhoneNumber;
  r->ranges_ = {range};
  r->text_ = std::move(phoneNumber);
  return r;
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::dateCheckingResultWithRange(
    utf16::Range range, Date date, std::optional<std::string> timeZone, double duration) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::Date;
  r->ranges_ = {range};
  r->date_ = date;
  r->timeZone_ = std::move(timeZone);
  // A duration of 0 is not written when archiving.
  r->duration_ = duration;
  return r;
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::addressCheckingResultWithRange(utf16::Range range,
                                                                                       Dictionary components) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::Address;
  r->ranges_ = {range};
  r->components_ = std::move(components);
  return r;
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::transitInformationCheckingResultWithRange(
    utf16::Range range, Dictionary components) {
  auto r = std::make_shared<TextCheckingResult>();
  r->type_ = TextCheckingType::TransitInformation;
  r->ranges_ = {range};
  // The same components_ field as address results; addressComponents() and components() return it
  // for either kind.
  r->components_ = std::move(components);
  return r;
}

utf16::Range TextCheckingResult::rangeAtIndex(size_t index) const {
  // An index past the end gives the same {kNotFound, 0} as a group that took no part in the match.
  return index < ranges_.size() ? ranges_[index] : utf16::Range{utf16::kNotFound, 0};
}

std::shared_ptr<TextCheckingResult> TextCheckingResult::resultByAdjustingRangesWithOffset(int64_t offset) const {
  // The copy shares the expression, since copying a shared_ptr does not copy its target.
  auto r = std::make_shared<TextCheckingResult>(*this);
  for (auto& range : r->ranges_) {
    // Skipped so an unmatched group stays {kNotFound, 0}.
    if (range.location == utf16::kNotFound) continue;
    int64_t moved = static_cast<int64_t>(range.location) + offset;
    // Clamped at 0 and the length kept: location 3 with offset -5 gives -2, stored as 0.
    range.location = moved < 0 ? 0 : static_cast<size_t>(moved);
  }
  return r;
}

// Any other class fails the cast and compares unequal; the expression is not part of the
// comparison.
bool TextCheckingResult::isEqual(const Object& other) const {
  auto* o = dynamic_cast<const TextCheckingResult*>(&other);
  return o && type_ == o->type_ && ranges_ == o->ranges_ && text_ == o->text_ && date_ == o->date_ &&
         timeZone_ == o->timeZone_ && duration_ == o->duration_ && components_ == o->components_;
}

// Uses only fields that isEqual compares, so equal results hash alike; a Link (32) at {4, 10}
// gives 992 + 28 + 10 plus the text's hash.
size_t TextCheckingResult::hash() const {
  utf16::Range r = range();
  return static_cast<size_t>(type_) * 31 + r.location * 7 + r.length + std::hash<std::string>()(text_);
}

// A Link at {4, 10} prints as "<TextCheckingResult type 32 {4, 10} " then the URL and ">"; empty
// text adds nothing.
std::string TextCheckingResult::description() const {
  utf16::Range r = range();
  std::string out = "<TextCheckingResult type " + std::to_string(static_cast<uint64_t>(type_)) + " {" +
                    std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
  if (!text_.empty()) out += " " + text_;
  return out + ">";
}

void TextCheckingResult::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt64(static_cast<int64_t>(type_), kTypeKey);
  Array ranges;
  for (const auto& r : ranges_) {
    // kNotFound does not fit a signed number; -1 stands for it.
    int64_t location = r.location == utf16::kNotFound ? -1 : static_cast<int64_t>(r.location);
    // Each range becomes a two-integer array, the exact shape initWithCoder demands.
    ranges.emplace_back(Array{Value(location), Value(static_cast<int64_t>(r.length))});
  }
  coder.encodeObject(Value(std::move(ranges)), kRangesKey);
  // Optional fields are written only when set, so decoding must accept their keys being absent.
  if (!text_.empty()) coder.encodeObject(text_, kTextKey);
  if (date_) coder.encodeObject(*date_, kDateKey);
  if (timeZone_) coder.encodeObject(*timeZone_, kTimeZoneKey);
  if (duration_ != 0) coder.encodeDouble(duration_, kDurationKey);
  if (!components_.empty()) coder.encodeObject(components_, kComponentsKey);
  // The expression is archived as its pattern and options, not as an object.
  if (expression_) {
    coder.encodeObject(expression_->pattern(), kPatternKey);
    coder.encodeInt64(static_cast<int64_t>(expression_->options()), kOptionsKey);
  }
}

bool TextCheckingResult::initWithCoder(KeyedUnarchiver& coder) {
  // A negative stored value becomes a huge unsigned one and fails isKnownType.
  uint64_t type = static_cast<uint64_t>(coder.decodeInt64ForKey(kTypeKey));
  // Expects a freshly made object: ranges are appended to ranges_, not replacing it.
  if (!isKnownType(type)) return false;
  type_ = static_cast<TextCheckingType>(type);
  Value ranges = coder.decodeObjectForKey(kRangesKey);
  // An empty range list is rejected, so a decoded result always has a first range.
  if (!ranges.isArray() || ranges.count() == 0) return false;
  for (size_t i = 0; i < ranges.count(); ++i) {
    Value pair = ranges.at(i);
    if (!pair.isArray() || pair.count() != 2 || !pair.at(0).isInteger() || !pair.at(1).isInteger()) return false;
    int64_t location = pair.at(0).int64Value(), length = pair.at(1).int64Value();
    // -1 is the only negative location allowed; it maps back to {kNotFound, 0}, ignoring the
    // stored length.
    if (location < -1 || length < 0) return false;
    ranges_.push_back(location == -1 ? utf16::Range{utf16::kNotFound, 0}
                                     : utf16::Range{static_cast<size_t>(location), static_cast<size_t>(length)});
  }
  Value text = coder.decodeObjectForKey(kTextKey);
  // Absent text is allowed; text of any other kind rejects the archive.
  if (!text.isNil() && !text.isString()) return false;
  text_ = text.stringValue();
  Value date = coder.decodeObjectForKey(kDateKey);
  // Unlike text, a date, zone or components of the wrong kind are skipped, not rejected.
  if (date.isDate()) date_ = *date.asDate();
  Value zone = coder.decodeObjectForKey(kTimeZoneKey);
  if (zone.isString()) timeZone_ = *zone.asString();
  duration_ = coder.decodeDoubleForKey(kDurationKey);
  Value components = coder.decodeObjectForKey(kComponentsKey);
  if (components.isDictionary()) components_ = *components.asDictionary();
  Value pattern = coder.decodeObjectForKey(kPatternKey);
  if (pattern.isString()) {
    // A pattern that no longer compiles leaves the result without its expression, not broken.
    expression_ = RegularExpression::regularExpressionWithPattern(
        *pattern.asString(), static_cast<RegularExpressionOptions>(coder.decodeInt64ForKey(kOptionsKey)));
  }
  // Fields set above stay set even when the coder reports failure here.
  return !coder.failed();
}

}  // namespace ns

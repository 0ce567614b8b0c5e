// ns::AttributedString: text with attributes over ranges of it, the form in which labels, the
// layout engine and the markup kits pass styled text around.
//
// Indexes and ranges count UTF-16 code units, as everywhere in the system. Attributes are an
// ns::Dictionary from attribute name to value (numbers, strings, and objects such as the kit's
// fonts, colours and paragraph styles); the layout engine in platform/ui reads the names it knows
// and keeps the others (links, the label's custom keys) on its runs for the drawer.
//
// One class serves both the immutable and the mutable platform forms: const access reads, the
// mutating calls edit in place. A copy is independent. Adjacent ranges with equal attributes are
// merged, so an effective range is always the longest one.
//
// Out-of-range input never fails loudly: a range that reaches past the end is cut at the end, and
// one that starts past the end reads as nothing and edits nothing (the mutating calls then answer
// false). Cuts at half a surrogate pair are allowed (units are units) but a replacement never
// leaves a half pair in the plain text that string() returns: lone halves read as U+FFFD.
//
// Archived (keyed archives) under the class name "NSAttributedString" with the keys "NSString",
// "NSAttributes" (one dictionary per run) and "NSAttributeRuns" (the runs' lengths); a damaged
// archive decodes as nil. Not synchronised: one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/utf16.h"
#include "platform/foundation/value.h"

namespace ns {

using Range = utf16::Range;
using Attributes = Dictionary;

// The platform's enumeration options for attribute runs.
enum class AttributedStringEnumeration : unsigned {
  None = 0,
  Reverse = 1u << 1,
  LongestEffectiveRangeNotRequired = 1u << 20,
};

class AttributedString : public Object {
  NS_DECLARE_CLASS(AttributedString)
 public:
  AttributedString() = default;
  explicit AttributedString(std::string_view string, Attributes attributes = {});
  static AttributedString fromUnits(std::u16string units, Attributes attributes = {});

  // Shared forms, for values and arrays.
  static std::shared_ptr<AttributedString> make(std::string_view string, Attributes attributes = {});
  std::shared_ptr<AttributedString> copy() const { return std::make_shared<AttributedString>(*this); }

  std::string string() const;
  const std::u16string& units() const { return units_; }
  size_t length() const { return units_.size(); }
  bool empty() const { return units_.empty(); }

  // The attributes at index and, when asked, the (longest) range over which they hold. An index
  // at or past the end gives no attributes and the range {length, 0}.
  Attributes attributesAtIndex(size_t index, Range* effectiveRange = nullptr) const;
  // The same with the range cut to rangeLimit.
  Attributes attributesAtIndex(size_t index, Range* longestEffectiveRange, Range rangeLimit) const;
  // The value of one attribute at index (nil when absent), with the range over which that value
  // holds (neighbouring runs that differ only in other attributes are joined).
  Value attribute(std::string_view name, size_t index, Range* effectiveRange = nullptr) const;

  AttributedString attributedSubstringFromRange(Range range) const;

  // Runs of equal attributes within range, in order (or reversed). stop ends the enumeration.
  void enumerateAttributesInRange(Range range, AttributedStringEnumeration options,
                                  const std::function<void(const Attributes&, Range, bool& stop)>& block) const;
  // Runs of equal values of one attribute (nil where absent) within range.
  void enumerateAttribute(std::string_view name, Range range, AttributedStringEnumeration options,
                          const std::function<void(const Value&, Range, bool& stop)>& block) const;

  bool isEqualToAttributedString(const AttributedString& other) const;
  friend bool operator==(const AttributedString& a, const AttributedString& b) {
    return a.isEqualToAttributedString(b);
  }

  // Editing. Inserted plain text takes the attributes of the first replaced character or, when
  // nothing is replaced, of the character before the location (of the first character when
  // inserting at the start).
  bool replaceCharactersInRange(Range range, std::string_view string);
  bool replaceCharactersInRange(Range range, const AttributedString& string);
  bool deleteCharactersInRange(Range range);
  bool insertAttributedString(const AttributedString& string, size_t location);
  void appendAttributedString(const AttributedString& string);
  void setAttributedString(const AttributedString& string);

  bool setAttributes(const Attributes& attributes, Range range);
  bool addAttribute(const std::string& name, const Value& value, Range range);
  bool addAttributes(const Attributes& attributes, Range range);
  bool removeAttribute(std::string_view name, Range range);

  // Object.
  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  // The text with each run's attributes after it, for logs and test failures.
  std::string description() const override;
  void encodeWithCoder(KeyedArchiver& coder) const override;
  bool initWithCoder(KeyedUnarchiver& coder) override;

 private:
  struct Run {
    size_t length = 0;
    Attributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  // The range cut to the text, or false when it starts past the end.
  bool clamp(Range& range) const;
  // Makes pos a run boundary; returns the index of the run that starts there.
  size_t splitAt(size_t pos);
  // Joins neighbours with equal attributes and drops empty runs.
  void normalize();
  template <typename Edit>
  bool editAttributes(Range range, Edit edit);

  std::u16string units_;
  std::vector<Run> runs_;
};

using MutableAttributedString = AttributedString;

}  // namespace ns

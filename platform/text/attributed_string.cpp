/*
 * Stores the text as UTF-16 units_ plus runs_, a list of run lengths with one attribute dictionary
 * each, laid end to end over the text. Every run is longer than zero, the lengths sum to the text
 * length, and no two neighbours have equal attributes. Readers find positions by walking the runs
 * and summing their lengths. Editors cut runs at the edit's edges with splitAt, change or replace
 * the runs between the cuts, and then call normalize to restore the rules. The archive methods
 * write and rebuild the same text-plus-runs shape.
 */
#include "platform/text/attributed_string.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/keyed_archiver.h"

namespace ns {

NS_DEFINE_CODABLE_CLASS_NAMED(AttributedString, Object, "NSAttributedString")

namespace {

constexpr const char* kStringKey = "NSString";
constexpr const char* kAttributesKey = "NSAttributes";
constexpr const char* kRunsKey = "NSAttributeRuns";

bool has(AttributedStringEnumeration options, AttributedStringEnumeration flag) {
  return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
}

}  // namespace

AttributedString::AttributedString(std::string_view string, Attributes attributes)
    : AttributedString(fromUnits(utf16::fromUtf8(string), std::move(attributes))) {}

// Empty text gets no run, so its attributes are dropped and runs_ stays empty to match the zero
// length.
AttributedString AttributedString::fromUnits(std::u16string units, Attributes attributes) {
  AttributedString s;
  s.units_ = std::move(units);
  if (!s.units_.empty()) s.runs_.push_back(Run{s.units_.size(), std::move(attributes)});
  return s;
}

std::shared_ptr<AttributedString> AttributedString::make(std::string_view string, Attributes attributes) {
  return std::make_shared<AttributedString>(string, std::move(attributes));
}

std::string AttributedString::string() const { return utf16::toUtf8(units_); }

// Example on a 5-unit text: {3, 10} becomes {3, 2}, {5, 4} becomes {5, 0} and still succeeds, and
// {6, 0} fails. Subtracting before taking the minimum keeps location plus length from overflowing.
bool AttributedString::clamp(Range& range) const {
  if (range.location > units_.size()) return false;
  size_t room = units_.size() - range.location;
  range.length = std::min(range.length, room);
  return true;
}

// Example with runs of 3 and 4: index 5 fails 5 < 3, start becomes 3, then 5 < 7 gives {3, 4}.
// Because neighbours never have equal attributes, that run is already the longest range.
Attributes AttributedString::attributesAtIndex(size_t index, Range* effectiveRange) const {
  size_t start = 0;
  for (const Run& run : runs_) {
    if (index < start + run.length) {
      if (effectiveRange) *effectiveRange = Range{start, run.length};
      return run.attributes;
    }
    start += run.length;
  }
  if (effectiveRange) *effectiveRange = Range{units_.size(), 0};
  return {};
}

Attributes AttributedString::attributesAtIndex(size_t index, Range* longestEffectiveRange, Range rangeLimit) const {
  Range found;
  Attributes attributes = attributesAtIndex(index, &found);
  if (longestEffectiveRange) {
    size_t from = std::max(found.location, rangeLimit.location);
    // The limit's end is capped at the largest size_t, so a huge length means no upper cut instead
    // of a wrapped sum. Example: found {3, 4} with the limit {4, 10} gives {4, 3}. An index
    // outside the limit gives an empty range at the index.
    size_t limitEnd = rangeLimit.location + std::min(rangeLimit.length, std::numeric_limits<size_t>::max() - rangeLimit.location);
    size_t to = std::min(found.end(), limitEnd);
    *longestEffectiveRange = to > from ? Range{from, to - from} : Range{std::min(index, units_.size()), 0};
  }
  return attributes;
}

Value AttributedString::attribute(std::string_view name, size_t index, Range* effectiveRange) const {
  // This test also covers the empty string, so runs_ is never indexed when it has no runs.
  if (index >= units_.size()) {
    if (effectiveRange) *effectiveRange = Range{units_.size(), 0};
    return {};
  }
  const Value key{name};
  // Find the run holding index, then widen over neighbours that carry the same value.
  size_t i = 0, start = 0;
  while (index >= start + runs_[i].length) start += runs_[i++].length;
  Value value = runs_[i].attributes.get(key);
  if (effectiveRange) {
    size_t from = start, to = start + runs_[i].length;
    // Widening compares only this attribute, so runs that differ in other keys but share this
    // value are joined.
    for (size_t j = i; j > 0 && runs_[j - 1].attributes.get(key) == value; --j) from -= runs_[j - 1].length;
    for (size_t j = i + 1; j < runs_.size() && runs_[j].attributes.get(key) == value; ++j) to += runs_[j].length;
    *effectiveRange = Range{from, to - from};
  }
  return value;
}

AttributedString AttributedString::attributedSubstringFromRange(Range range) const {
  AttributedString out;
  if (!clamp(range) || range.length == 0) return out;
  out.units_ = units_.substr(range.location, range.length);
  size_t start = 0;
  for (const Run& run : runs_) {
    // Each run is intersected with the range, and runs outside it give to <= from and are skipped.
    // The kept pieces come from neighbours that already differ, so the substring needs no
    // normalize.
    size_t from = std::max(start, range.location), to = std::min(start + run.length, range.end());
    if (to > from) out.runs_.push_back(Run{to - from, run.attributes});
    start += run.length;
  }
  return out;
}

void AttributedString::enumerateAttributesInRange(
    Range range, AttributedStringEnumeration options,
    const std::function<void(const Attributes&, Range, bool& stop)>& block) const {
  if (!clamp(range) || range.length == 0 || !block) return;
  // All pieces are collected before the first callback, so Reverse only has to reverse the list.
  std::vector<std::pair<Range, const Attributes*>> pieces;
  size_t start = 0;
  for (const Run& run : runs_) {
    size_t from = std::max(start, range.location), to = std::min(start + run.length, range.end());
    if (to > from) pieces.push_back({Range{from, to - from}, &run.attributes});
    start += run.length;
  }
  if (has(options, AttributedStringEnumeration::Reverse)) std::reverse(pieces.begin(), pieces.end());
  bool stop = false;
  for (const auto& [r, attributes] : pieces) {
    // A copy, so the block may edit this string without pulling the dictionary from under itself.
    Attributes copy = *attributes;
    block(copy, r, stop);
    if (stop) break;
  }
}

void AttributedString::enumerateAttribute(std::string_view name, Range range, AttributedStringEnumeration options,
                                          const std::function<void(const Value&, Range, bool& stop)>& block) const {
  if (!clamp(range) || range.length == 0 || !block) return;
  const Value key{name};
  std::vector<std::pair<Range, Value>> pieces;
  size_t start = 0;
  for (const Run& run : runs_) {
    size_t from = std::max(start, range.location), to = std::min(start + run.length, range.end());
    if (to > from) {
      Value v = run.attributes.get(key);
      // Runs that touch and share this attribute's value become one piece. Example: runs {0, 2}
      // and {2, 3} with the same value give a single piece {0, 5}.
      if (!pieces.empty() && pieces.back().second == v && pieces.back().first.end() == from) {
        pieces.back().first.length += to - from;
      } else {
        pieces.push_back({Range{from, to - from}, std::move(v)});
      }
    }
    start += run.length;
  }
  if (has(options, AttributedStringEnumeration::Reverse)) std::reverse(pieces.begin(), pieces.end());
  bool stop = false;
  for (const auto& [r, v] : pieces) {
    block(v, r, stop);
    if (stop) break;
  }
}

bool AttributedString::isEqualToAttributedString(const AttributedString& other) const {
  // Comparing the run lists directly is enough because both sides are normalized, so equal styling
  // always gives equal lists.
  return units_ == other.units_ && runs_ == other.runs_;
}

// Example with runs of 5 and 3: pos 2 shortens the first run to 2, inserts a tail of 3 after it
// and returns 1. pos 0 returns 0, and pos 8 returns 2, which is runs_.size(). A split never makes
// a zero-length run.
size_t AttributedString::splitAt(size_t pos) {
  size_t start = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (pos == start) return i;
    if (pos < start + runs_[i].length) {
      Run tail{start + runs_[i].length - pos, runs_[i].attributes};
      runs_[i].length = pos - start;
      runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return i + 1;
    }
    start += runs_[i].length;
  }
  return runs_.size();
}

void AttributedString::normalize() {
  std::vector<Run> out;
  out.reserve(runs_.size());
  // Each run is compared only with the last kept run, so a chain of equal runs collapses in one
  // pass.
  for (Run& run : runs_) {
    if (run.length == 0) continue;
    if (!out.empty() && out.back().attributes == run.attributes) {
      out.back().length += run.length;
    } else {
      out.push_back(std::move(run));
    }
  }
  runs_ = std::move(out);
}

bool AttributedString::replaceCharactersInRange(Range range, std::string_view string) {
  if (!clamp(range)) return false;
  Attributes inherited;
  if (range.length > 0) {
    inherited = attributesAtIndex(range.location);
  } else if (range.location > 0) {
    inherited = attributesAtIndex(range.location - 1);
  } else if (!units_.empty()) {
    inherited = attributesAtIndex(0);
  }
  return replaceCharactersInRange(range, fromUnits(utf16::fromUtf8(string), std::move(inherited)));
}

bool AttributedString::replaceCharactersInRange(Range range, const AttributedString& string) {
  if (!clamp(range)) return false;
  // Copy first: string may be this very object.
  std::u16string units = string.units_;
  std::vector<Run> runs = string.runs_;
  // The start is split before the end. Splitting the end only inserts after first, so first stays
  // valid. Example: "abcdef" with runs 3A and 3B, range {2, 2}. The split at 2 gives 2A 1A 3B with
  // first 1, the split at 4 gives 2A 1A 1B 2B with last 3, and the new runs replace runs 1 and 2.
  size_t first = splitAt(range.location);
  size_t last = splitAt(range.end());
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs.begin(), runs.end());
  units_.replace(range.location, range.length, units);
  // Merges inserted runs with equal neighbours and removes the runs the cuts left behind.
  normalize();
  return true;
}

// An empty string has no runs, so the range's runs are erased and none are inserted.
bool AttributedString::deleteCharactersInRange(Range range) { return replaceCharactersInRange(range, AttributedString()); }

bool AttributedString::insertAttributedString(const AttributedString& string, size_t location) {
  return replaceCharactersInRange(Range{location, 0}, string);
}

void AttributedString::appendAttributedString(const AttributedString& string) {
  // clamp accepts a location equal to the length, so this always appends.
  replaceCharactersInRange(Range{units_.size(), 0}, string);
}

void AttributedString::setAttributedString(const AttributedString& string) {
  if (&string == this) return;
  units_ = string.units_;
  runs_ = string.runs_;
}

template <typename Edit>
bool AttributedString::editAttributes(Range range, Edit edit) {
  if (!clamp(range)) return false;
  // An empty but valid range succeeds before any split, leaving the runs untouched.
  if (range.length == 0) return true;
  size_t first = splitAt(range.location);
  size_t last = splitAt(range.end());
  // Only the runs from first to last lie inside the range, so the edit never reaches text outside
  // it, and normalize merges any runs it made equal.
  for (size_t i = first; i < last; ++i) edit(runs_[i].attributes);
  normalize();
  return true;
}

bool AttributedString::setAttributes(const Attributes& attributes, Range range) {
  return editAttributes(range, [&](Attributes& a) { a = attributes; });
}

bool AttributedString::addAttribute(const std::string& name, const Value& value, Range range) {
  // A nil value would be an attribute that reads as absent yet makes runs differ.
  if (value.isNil()) return removeAttribute(name, range);
  return editAttributes(range, [&](Attributes& a) { a.set(name, value); });
}

bool AttributedString::addAttributes(const Attributes& attributes, Range range) {
  return editAttributes(range, [&](Attributes& a) {
    for (const auto& [k, v] : attributes) {
      // Nil values are skipped, neither stored nor removed.
      if (!v.isNil()) a.set(k, v);
    }
  });
}

bool AttributedString::removeAttribute(std::string_view name, Range range) {
  const Value key{name};
  return editAttributes(range, [&](Attributes& a) { a.remove(key); });
}

bool AttributedString::isEqual(const Object& other) const {
  auto* o = dynamic_cast<const AttributedString*>(&other);
  return o && isEqualToAttributedString(*o);
}

// Equal strings have equal units and the same normalized run count, so equal objects hash alike.
size_t AttributedString::hash() const { return std::hash<std::u16string>()(units_) ^ runs_.size(); }

std::string AttributedString::description() const {
  std::string out;
  size_t start = 0;
  for (const Run& run : runs_) {
    out += utf16::toUtf8(std::u16string_view(units_).substr(start, run.length));
    out += Value(run.attributes).description();
    start += run.length;
  }
  return out;
}

void AttributedString::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeObject(string(), kStringKey);
  Array attributes, lengths;
  for (const Run& run : runs_) {
    // Two parallel arrays carry the runs: the i-th dictionary goes with the i-th length.
    attributes.emplace_back(run.attributes);
    lengths.emplace_back(static_cast<int64_t>(run.length));
  }
  coder.encodeObject(Value(std::move(attributes)), kAttributesKey);
  coder.encodeObject(Value(std::move(lengths)), kRunsKey);
}

bool AttributedString::initWithCoder(KeyedUnarchiver& coder) {
  Value string = coder.decodeObjectForKey(kStringKey);
  Value attributes = coder.decodeObjectForKey(kAttributesKey);
  Value lengths = coder.decodeObjectForKey(kRunsKey);
  if (!string.isString()) return false;
  std::u16string units = utf16::fromUtf8(*string.asString());
  // An archive with empty text and no run arrays decodes as the empty string.
  if (units.empty() && attributes.isNil() && lengths.isNil()) {
    *this = AttributedString();
    return true;
  }
  // The runs must tile the text exactly, one dictionary each; anything else is a damaged archive.
  if (!attributes.isArray() || !lengths.isArray() || attributes.count() != lengths.count()) return false;
  std::vector<Run> runs;
  size_t total = 0;
  for (size_t i = 0; i < lengths.count(); ++i) {
    Value length = lengths.at(i), dictionary = attributes.at(i);
    if (!length.isInteger() || !dictionary.isDictionary()) return false;
    int64_t n = length.int64Value();
    // Lengths must be positive. Comparing with the units still left, instead of adding to total
    // first, keeps the sum from overflowing. Example: with 5 units, lengths 3 then 3 fail at the
    // second, since 3 > 5 - 3.
    if (n <= 0 || static_cast<uint64_t>(n) > units.size() - total) return false;
    total += static_cast<size_t>(n);
    runs.push_back(Run{static_cast<size_t>(n), *dictionary.asDictionary()});
  }
  if (total != units.size()) return false;
  units_ = std::move(units);
  runs_ = std::move(runs);
  // The archive may hold neighbours with equal dictionaries, so they are merged here.
  normalize();
  return true;
}

}  // namespace ns

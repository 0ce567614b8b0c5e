/*
 * Wraps an ICU regular expression compiled from a UTF-8 pattern and runs it over UTF-8 strings
 * converted to UTF-16, so every range counts UTF-16 units. regularExpressionWithPattern compiles
 * the pattern once into a shared Compiled handle. Each search clones that handle, so the stored
 * expression never holds per-search text or state. Every search call, from matchesInString to
 * replaceMatchesInString, goes through the virtual enumerateMatchesInString. For this class it
 * calls the private search and wraps each match's group ranges in a TextCheckingResult; an
 * override supplies its own findings to the same calls. Replacement collects all matches in the
 * original string first, then expands the template for each one.
 */
#include "platform/text/regular_expression.h"

#include <unicode/uregex.h>

#include <algorithm>
#include <climits>

#include "platform/foundation/log.h"

namespace ns {

NS_DEFINE_CLASS_NAMED(RegularExpression, Object, "NSRegularExpression")

namespace {

// Work allowed to one search, in the engine's steps of time (each some ten thousand match steps):
// enough for any sane pattern on a page of text, short enough that a runaway pattern gives up.
constexpr int32_t kSearchTimeLimit = 2000;

bool has(uint64_t set, uint64_t flag) { return (set & flag) != 0; }

// Each listed option bit maps to one ICU flag; other bits are dropped.
uint32_t icuFlags(RegularExpressionOptions options) {
  uint64_t o = static_cast<uint64_t>(options);
  uint32_t flags = 0;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::CaseInsensitive))) flags |= UREGEX_CASE_INSENSITIVE;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::AllowCommentsAndWhitespace))) flags |= UREGEX_COMMENTS;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::IgnoreMetacharacters))) flags |= UREGEX_LITERAL;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::DotMatchesLineSeparators))) flags |= UREGEX_DOTALL;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::AnchorsMatchLines))) flags |= UREGEX_MULTILINE;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::UseUnixLineSeparators))) flags |= UREGEX_UNIX_LINES;
  if (has(o, static_cast<uint64_t>(RegularExpressionOptions::UseUnicodeWordBoundaries))) flags |= UREGEX_UWORD;
  return flags;
}

// The range cut to a text of n units; false when it starts past the end.
bool clampRange(utf16::Range& range, size_t n) {
  if (range.location > n) return false;
  range.length = std::min(range.length, n - range.location);
  return true;
}

}  // namespace

// Owns one ICU handle and closes it when destroyed. It holds the shared compiled pattern and, as a
// local guard, each per-search clone.
struct RegularExpression::Compiled {
  URegularExpression* expression = nullptr;
  ~Compiled() {
    if (expression) uregex_close(expression);
  }
};

RegularExpression::~RegularExpression() = default;

std::shared_ptr<const RegularExpression> RegularExpression::regularExpressionWithPattern(
    std::string_view pattern, RegularExpressionOptions options, ErrorPtr* error) {
  std::u16string units = utf16::fromUtf8(pattern);
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse{};
  URegularExpression* compiled = nullptr;
  // ICU takes an int32_t length. A pattern that is not valid UTF-8 is refused without compiling.
  if (units.size() <= static_cast<size_t>(INT32_MAX) && utf16::isValidUtf8(pattern)) {
    compiled = uregex_open(units.data(), static_cast<int32_t>(units.size()), icuFlags(options), &parse, &status);
  } else {
    status = U_ILLEGAL_ARGUMENT_ERROR;
  }
  if (U_FAILURE(status) || !compiled) {
    // A handle can exist despite a failed status, so it is closed before returning.
    if (compiled) uregex_close(compiled);
    if (error) {
      *error = Error::make("NSCocoaErrorDomain", kFormattingError,
                           Dictionary{{"NSInvalidValue", std::string(pattern)},
                                      {kLocalizedDescriptionKey, "The value “" + std::string(pattern) + "” is invalid."}});
    }
    return nullptr;
  }
  auto re = std::make_shared<RegularExpression>();
  re->pattern_ = std::string(pattern);
  re->options_ = options;
  re->compiled_ = std::make_shared<Compiled>();
  re->compiled_->expression = compiled;
  // Counts capture groups once, here. A failed count leaves 0, so results then carry only the
  // whole-match range.
  int32_t groups = uregex_groupCount(compiled, &status);
  re->groups_ = U_SUCCESS(status) && groups > 0 ? static_cast<size_t>(groups) : 0;
  if (error) *error = nullptr;
  return re;
}

void RegularExpression::search(const std::u16string& units, MatchingOptions options, utf16::Range range,
                               const std::function<bool(std::vector<utf16::Range>)>& found) const {
  // Reports nothing when there is no compiled form, the range starts past the end, or the text is
  // too long for ICU's int32_t indices.
  if (!compiled_ || !clampRange(range, units.size()) || units.size() > static_cast<size_t>(INT32_MAX)) return;
  UErrorCode status = U_ZERO_ERROR;
  // The compiled form is shared; a clone carries the per-search state.
  URegularExpression* re = uregex_clone(compiled_->expression, &status);
  if (U_FAILURE(status) || !re) return;
  Compiled guard{re};
  // ICU gets a non-null buffer even for empty text, with a length of 0.
  static const char16_t kEmpty[1] = {0};
  uregex_setText(re, units.empty() ? kEmpty : units.data(), static_cast<int32_t>(units.size()), &status);
  // The region limits matching to range. Unless WithoutAnchoringBounds is set, ^ and $ match at
  // the region's edges; with WithTransparentBounds, lookaround can see past them.
  uregex_setRegion(re, static_cast<int32_t>(range.location), static_cast<int32_t>(range.end()), &status);
  uint64_t o = static_cast<uint64_t>(options);
  uregex_useAnchoringBounds(re, !has(o, static_cast<uint64_t>(MatchingOptions::WithoutAnchoringBounds)), &status);
  uregex_useTransparentBounds(re, has(o, static_cast<uint64_t>(MatchingOptions::WithTransparentBounds)), &status);
  // The limit is set on the clone, so each search gets its own budget.
  uregex_setTimeLimit(re, kSearchTimeLimit, &status);
  // Any failure while setting up ends the search before the first match.
  if (U_FAILURE(status)) return;
  const bool anchored = has(o, static_cast<uint64_t>(MatchingOptions::Anchored));
  size_t expected = range.location;
  while (uregex_findNext(re, &status)) {
    std::vector<utf16::Range> ranges;
    // Group 0 is the whole match, followed by groups_ more. A group that took no part has a start
    // of -1 and is reported as {kNotFound, 0}.
    for (size_t g = 0; g <= groups_; ++g) {
      int32_t start = uregex_start(re, static_cast<int32_t>(g), &status);
      int32_t end = uregex_end(re, static_cast<int32_t>(g), &status);
      if (U_FAILURE(status)) break;
      ranges.push_back(start < 0 ? utf16::Range{utf16::kNotFound, 0}
                                 : utf16::Range{static_cast<size_t>(start), static_cast<size_t>(end - start)});
    }
    if (U_FAILURE(status)) break;
    // With Anchored, the first match must start at range.location and each later one where the
    // previous ended; the first gap ends the search.
    if (anchored && ranges[0].location != expected) return;
    expected = ranges[0].end();
    if (!found(std::move(ranges))) return;
  }
  // On these errors findNext returns false, so the matches already passed to found stand and the
  // give-up is only logged.
  if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
    logf("RegularExpression: search with \"%s\" gave up: %s", pattern_.c_str(), u_errorName(status));
  }
}

std::vector<TextCheckingResultPtr> RegularExpression::matchesInString(std::string_view string, MatchingOptions options,
                                                                      utf16::Range range) const {
  std::vector<TextCheckingResultPtr> out;
  // The completion call passes nullptr, which is left out of the list.
  enumerateMatchesInString(string, options, range, [&](const TextCheckingResultPtr& r, MatchingFlags, bool&) {
    if (r) out.push_back(r);
  });
  return out;
}

std::vector<TextCheckingResultPtr> RegularExpression::matchesInString(std::string_view string,
                                                                      MatchingOptions options) const {
  return matchesInString(string, options, utf16::Range{0, utf16::length(string)});
}

// Builds every result just to count them.
size_t RegularExpression::numberOfMatchesInString(std::string_view string, MatchingOptions options,
                                                  utf16::Range range) const {
  return matchesInString(string, options, range).size();
}

TextCheckingResultPtr RegularExpression::firstMatchInString(std::string_view string, MatchingOptions options,
                                                            utf16::Range range) const {
  TextCheckingResultPtr first;
  // Stops on the first real result. A completion call after no match leaves first as nullptr.
  enumerateMatchesInString(string, options, range, [&](const TextCheckingResultPtr& r, MatchingFlags, bool& stop) {
    first = r;
    stop = r != nullptr;
  });
  return first;
}

utf16::Range RegularExpression::rangeOfFirstMatchInString(std::string_view string, MatchingOptions options,
                                                          utf16::Range range) const {
  auto first = firstMatchInString(string, options, range);
  return first ? first->range() : utf16::Range{utf16::kNotFound, 0};
}

void RegularExpression::enumerateMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range,
                                                 const Block& block) const {
  if (!block) return;
  // self lets each result refer back to this expression; it is empty if this object is not held by
  // a shared_ptr.
  auto self = std::static_pointer_cast<const RegularExpression>(weak_from_this().lock());
  bool stop = false;
  search(utf16::fromUtf8(string), options, range, [&](std::vector<utf16::Range> ranges) {
    block(TextCheckingResult::regularExpressionCheckingResultWithRanges(std::move(ranges), self),
          MatchingFlags::None, stop);
    // When the block sets stop, this callback returns false, which ends the search.
    return !stop;
  });
  // Completion is skipped once the block has stopped.
  if (!stop && has(static_cast<uint64_t>(options), static_cast<uint64_t>(MatchingOptions::ReportCompletion))) {
    block(nullptr, MatchingFlags::Completed, stop);
  }
}

bool RegularExpression::matchesEntireString(std::string_view string) const {
  std::u16string units = utf16::fromUtf8(string);
  if (!compiled_ || units.size() > static_cast<size_t>(INT32_MAX)) return false;
  UErrorCode status = U_ZERO_ERROR;
  URegularExpression* re = uregex_clone(compiled_->expression, &status);
  if (U_FAILURE(status) || !re) return false;
  Compiled guard{re};
  static const char16_t kEmpty[1] = {0};
  uregex_setText(re, units.empty() ? kEmpty : units.data(), static_cast<int32_t>(units.size()), &status);
  uregex_setTimeLimit(re, kSearchTimeLimit, &status);
  // A start index of -1 makes ICU test the whole text as one match, since no region was set; a
  // timeout or other error gives false.
  bool whole = uregex_matches(re, -1, &status);
  return U_SUCCESS(status) && whole;
}

std::string RegularExpression::replacementStringForResult(const TextCheckingResult& result, std::string_view string,
                                                          int64_t offset, std::string_view templ) const {
  std::u16string units = utf16::fromUtf8(string);
  std::u16string t = utf16::fromUtf8(templ);
  std::u16string out;
  size_t groups = result.numberOfRanges();
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    // A '\' copies the next character as it is; a '\' at the very end is dropped.
    if (c == u'\\') {
      if (i + 1 < t.size()) out += t[++i];
      continue;
    }
    // A '$' not followed by a digit is copied literally.
    if (c != u'$' || i + 1 >= t.size() || t[i + 1] < u'0' || t[i + 1] > u'9') {
      out += c;
      continue;
    }
    // The longest run of digits that still names a group.
    size_t group = static_cast<size_t>(t[++i] - u'0');
    while (i + 1 < t.size() && t[i + 1] >= u'0' && t[i + 1] <= u'9') {
      size_t longer = group * 10 + static_cast<size_t>(t[i + 1] - u'0');
      if (longer >= groups) break;
      group = longer;
      ++i;
    }
    utf16::Range r = result.rangeAtIndex(group);
    // A group that took no part adds nothing.
    if (r.location == utf16::kNotFound) continue;
    int64_t location = static_cast<int64_t>(r.location) + offset;
    // offset moves the range. If the range then falls outside string it adds nothing, and a length
    // running past the end is cut.
    if (location < 0 || static_cast<size_t>(location) > units.size()) continue;
    out += units.substr(static_cast<size_t>(location), std::min(r.length, units.size() - static_cast<size_t>(location)));
  }
  return utf16::toUtf8(out);
}

std::string RegularExpression::stringByReplacingMatchesInString(std::string_view string, MatchingOptions options,
                                                                utf16::Range range, std::string_view templ) const {
  std::string out(string);
  replaceMatchesInString(out, options, range, templ);
  return out;
}

std::string RegularExpression::stringByReplacingMatchesInString(std::string_view string,
                                                                std::string_view templ) const {
  return stringByReplacingMatchesInString(string, MatchingOptions::None, utf16::Range{0, utf16::length(string)}, templ);
}

size_t RegularExpression::replaceMatchesInString(std::string& string, MatchingOptions options, utf16::Range range,
                                                 std::string_view templ) const {
  // All matches are found in the unchanged string first, so every range refers to the original
  // text and the offset passed below is 0.
  auto matches = matchesInString(string, options, range);
  // With no match the string is left exactly as it was, not re-encoded.
  if (matches.empty()) return 0;
  std::u16string units = utf16::fromUtf8(string);
  std::u16string out;
  size_t copied = 0;
  for (const auto& m : matches) {
    utf16::Range r = m->range();
    // Matches come in order and do not overlap, so the text from the previous match's end to this
    // one's start is copied unchanged.
    out.append(units, copied, r.location - copied);
    out += utf16::fromUtf8(replacementStringForResult(*m, string, 0, templ));
    copied = r.end();
  }
  out.append(units, copied, std::u16string::npos);
  string = utf16::toUtf8(out);
  return matches.size();
}

std::string RegularExpression::escapedTemplateForString(std::string_view string) {
  std::string out;
  // Works byte by byte. Bytes of multi-byte UTF-8 characters are never ASCII, so only real '\' and
  // '$' get escaped.
  for (char c : string) {
    if (c == '\\' || c == '$') out += '\\';
    out += c;
  }
  return out;
}

std::string RegularExpression::escapedPatternForString(std::string_view string) {
  static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}/-";
  std::string out;
  for (char c : string) {
    // Each listed character gets a '\' in front, so "a.b" becomes "a\.b".
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool RegularExpression::isEqual(const Object& other) const {
  auto* o = dynamic_cast<const RegularExpression*>(&other);
  // The exact class must match, so a subclass never equals a plain expression with the same
  // pattern and options.
  return o && &o->objectClass() == &objectClass() && o->pattern_ == pattern_ && o->options_ == options_;
}

// Equal expressions share pattern and options, so they hash alike.
size_t RegularExpression::hash() const { return std::hash<std::string>()(pattern_) ^ static_cast<size_t>(options_); }

}  // namespace ns

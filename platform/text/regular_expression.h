// ns::RegularExpression: a compiled regular expression in the platform's (ICU) syntax, searching
// UTF-8 texts with ranges counted in UTF-16 code units.
//
// Made only through regularExpressionWithPattern, which fails with a clear error (domain
// "NSCocoaErrorDomain", code 2048, the pattern under "NSInvalidValue") instead of throwing.
// Immutable and thread-safe: every search works on its own copy of the compiled form.
//
// A search is bounded: a pattern that backtracks without end on some text stops after a fixed
// amount of work, keeps the matches found before, and logs the fact; it never hangs the caller.
//
// The data detector (data_detector.h) is a kind of regular expression: it answers the same
// search and replacement calls, through its own enumerateMatchesInString.
//
// Templates for replacement: "$n" is group n (the longest run of digits that names a group; a
// group that took no part gives nothing), "\" takes the next character literally; the rest is
// copied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/utf16.h"
#include "platform/text/text_checking_result.h"

namespace ns {

enum class RegularExpressionOptions : uint64_t {
  None = 0,
  CaseInsensitive = 1u << 0,
  AllowCommentsAndWhitespace = 1u << 1,
  IgnoreMetacharacters = 1u << 2,
  DotMatchesLineSeparators = 1u << 3,
  AnchorsMatchLines = 1u << 4,
  UseUnixLineSeparators = 1u << 5,
  UseUnicodeWordBoundaries = 1u << 6,
};
inline RegularExpressionOptions operator|(RegularExpressionOptions a, RegularExpressionOptions b) {
  return static_cast<RegularExpressionOptions>(static_cast<uint64_t>(a) | static_cast<uint64_t>(b));
}

enum class MatchingOptions : uint64_t {
  None = 0,
  ReportProgress = 1u << 0,
  ReportCompletion = 1u << 1,
  // Matches must start where the search starts (or where the previous match ended).
  Anchored = 1u << 2,
  WithTransparentBounds = 1u << 3,
  WithoutAnchoringBounds = 1u << 4,
};
inline MatchingOptions operator|(MatchingOptions a, MatchingOptions b) {
  return static_cast<MatchingOptions>(static_cast<uint64_t>(a) | static_cast<uint64_t>(b));
}

// Flags handed to an enumeration block.
enum class MatchingFlags : uint64_t {
  None = 0,
  Progress = 1u << 0,
  Completed = 1u << 1,
  HitEnd = 1u << 2,
  RequiredEnd = 1u << 3,
  InternalError = 1u << 4,
};

inline constexpr int64_t kFormattingError = 2048;

class RegularExpression : public Object {
  NS_DECLARE_CLASS(RegularExpression)
 public:
  using Block = std::function<void(const TextCheckingResultPtr& result, MatchingFlags flags, bool& stop)>;

  // nullptr and error when the pattern does not compile.
  [[nodiscard]] static std::shared_ptr<const RegularExpression> regularExpressionWithPattern(
      std::string_view pattern, RegularExpressionOptions options = RegularExpressionOptions::None,
      ErrorPtr* error = nullptr);

  RegularExpression() = default;
  ~RegularExpression() override;
  RegularExpression(const RegularExpression&) = delete;
  RegularExpression& operator=(const RegularExpression&) = delete;

  const std::string& pattern() const { return pattern_; }
  RegularExpressionOptions options() const { return options_; }
  size_t numberOfCaptureGroups() const { return groups_; }

  // Matches within range of string (the whole string without a range), in order. Each result
  // has 1 + numberOfCaptureGroups ranges.
  std::vector<TextCheckingResultPtr> matchesInString(std::string_view string, MatchingOptions options,
                                                     utf16::Range range) const;
  std::vector<TextCheckingResultPtr> matchesInString(std::string_view string,
                                                     MatchingOptions options = MatchingOptions::None) const;
  size_t numberOfMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range) const;
  // nullptr when nothing matches.
  TextCheckingResultPtr firstMatchInString(std::string_view string, MatchingOptions options,
                                           utf16::Range range) const;
  // {kNotFound, 0} when nothing matches.
  utf16::Range rangeOfFirstMatchInString(std::string_view string, MatchingOptions options, utf16::Range range) const;
  // Every search call goes through here; block gets each result in order, then (with
  // ReportCompletion, unless stopped) nullptr and Completed.
  virtual void enumerateMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range,
                                        const Block& block) const;
  // Whether the expression matches the whole of string (not just a part of it).
  bool matchesEntireString(std::string_view string) const;

  // string with every match within range replaced by the expanded template.
  std::string stringByReplacingMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range,
                                               std::string_view templ) const;
  std::string stringByReplacingMatchesInString(std::string_view string, std::string_view templ) const;
  // The same in place; answers the number of replacements.
  size_t replaceMatchesInString(std::string& string, MatchingOptions options, utf16::Range range,
                                std::string_view templ) const;
  // The template expanded for one result found in string; offset moves the result's ranges (for
  // results found before earlier replacements changed the string).
  std::string replacementStringForResult(const TextCheckingResult& result, std::string_view string, int64_t offset,
                                         std::string_view templ) const;

  // Literal text made safe for a template or a pattern.
  static std::string escapedTemplateForString(std::string_view string);
  static std::string escapedPatternForString(std::string_view string);

  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  std::string description() const override { return pattern_; }

 private:
  struct Compiled;
  // Searches units within range, calling found for each match until it answers false.
  void search(const std::u16string& units, MatchingOptions options, utf16::Range range,
              const std::function<bool(std::vector<utf16::Range>)>& found) const;

  std::string pattern_;
  RegularExpressionOptions options_ = RegularExpressionOptions::None;
  size_t groups_ = 0;
  std::shared_ptr<Compiled> compiled_;
};

using RegularExpressionPtr = std::shared_ptr<const RegularExpression>;

}  // namespace ns

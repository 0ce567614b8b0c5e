// ns::DataDetector: finds links, phone numbers and dates in free text (Chinese and Latin mixed),
// giving ns::TextCheckingResult values with UTF-16 ranges.
//
// What counts, so that callers and tests can tell in advance:
// - Links: a scheme ("http", "https", "ftp", any letters followed by "://") with at least one
//   character after "://"; a bare "www." name; an e-mail address (the URL becomes "mailto:" and
//   the address); a bare host name whose last label is a common top-level domain (com, net, org,
//   cn, edu, gov, info, io, me, co, cc, tv, biz, mobi, hk, tw). Bare forms get "http://" in front
//   in the result's URL. A link is ASCII: it ends at the first space, control character,
//   non-ASCII character (a Chinese character or full-width punctuation ends it), or one of
//   < > " ` { } | \ ^. Trailing . , ; : ! ? ' and an unbalanced ) or ] are left out. A link must
//   not start in the middle of a word.
// - Phone numbers: 7 to 15 digits, optionally led by "+", grouped by single spaces, "-" or a
//   parenthesised area code, not touching other letters or digits; "2014-05-06"-shaped dates are
//   not phone numbers. The result's phoneNumber is the text as written.
// - Dates: "2014-05-06", "2014/5/6" and "2014年5月6日", each optionally followed by a time
//   "10:30" or "10:30:15" (after a space, or directly after 日); read as UTC. Impossible dates
//   (2014-02-30) are not dates.
// - Addresses and transit information are accepted as types but nothing is detected for them.
// Where findings overlap, links win over dates and dates over phone numbers; results are in text
// order and never overlap.
//
// A kind of regular expression: the search and replacement calls of RegularExpression work on
// its findings (it has no pattern of its own, so matchesEntireString answers false). Made
// through dataDetectorWithTypes, which fails with an error (code 2048) for a mask that holds no
// type or a type that is not a detector type. Immutable; thread-safe. Linear in the text.
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/text/regular_expression.h"
#include "platform/text/text_checking_result.h"

namespace ns {

class DataDetector : public RegularExpression {
  NS_DECLARE_CLASS(DataDetector)
 public:
  [[nodiscard]] static std::shared_ptr<const DataDetector> dataDetectorWithTypes(TextCheckingTypes types,
                                                                   ErrorPtr* error = nullptr);

  DataDetector() = default;
  TextCheckingTypes checkingTypes() const { return types_; }

  void enumerateMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range,
                                const Block& block) const override;
  bool isEqual(const Object& other) const override;
  size_t hash() const override { return static_cast<size_t>(types_); }

 private:
  TextCheckingTypes types_ = 0;
};

using DataDetectorPtr = std::shared_ptr<const DataDetector>;

}  // namespace ns

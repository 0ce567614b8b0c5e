/*
 * Finds links, dates and phone numbers in UTF-8 text and hands them to a RegularExpression-style
 * enumeration block as TextCheckingResult values. enumerateMatchesInString converts the text to
 * UTF-16, cuts out the requested range, and runs findLinks, findDates and findPhoneNumbers for
 * each type set in the detector's mask. Each scanner appends Finding entries that carry a
 * priority. The findings are then sorted, overlaps are settled in favour of the lower priority,
 * and the survivors are reported in text order, with their ranges shifted back into the whole
 * string. The scanners share only the small character tests and readers above them and keep no
 * state between calls.
 */
#include "platform/text/data_detector.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

namespace ns {

NS_DEFINE_CLASS_NAMED(DataDetector, RegularExpression, "NSDataDetector")

namespace {

// These are the only types dataDetectorWithTypes accepts. Address and TransitInformation pass that
// check, but enumerateMatchesInString runs no scanner for them.
constexpr TextCheckingTypes kDetectorTypes =
    mask(TextCheckingType::Date) | mask(TextCheckingType::Address) | mask(TextCheckingType::Link) |
    mask(TextCheckingType::PhoneNumber) | mask(TextCheckingType::TransitInformation);

using Units = std::u16string_view;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiAlnum(char16_t c) { return isDigit(c) || isAsciiLetter(c); }
// Folds only ASCII capitals; anything else, including full-width letters, comes back unchanged.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Characters that may stand in a link.
bool isLinkChar(char16_t c) {
  // Control characters, space and everything outside ASCII end a link, so a Chinese character
  // straight after a URL is never taken into it.
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case u'<': case u'>': case u'"': case u'`': case u'{': case u'}': case u'|': case u'\\': case u'^':
      return false;
    default:
      return true;
  }
}

// Characters that join digits into one number or code.
bool isNumberJoiner(char16_t c) { return c == u'.' || c == u',' || c == u'-' || c == u'/' || c == u':'; }

bool isHostChar(char16_t c) { return isAsciiAlnum(c) || c == u'-' || c == u'.'; }

// A candidate: a range of the searched units and the result made for it.
struct Finding {
  // Location and length count UTF-16 units from the start of the searched part, not of the whole
  // string.
  size_t location = 0;
  size_t length = 0;
  int priority = 0;  // lower wins an overlap
  TextCheckingResultPtr result;
};

// Narrows each unit to one byte. Callers pass only ranges whose units passed isLinkChar or the
// e-mail and host tests, and all of those are ASCII.
std::string ascii(Units u, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += static_cast<char>(u[i]);
  return out;
}

// The end of a link that starts at from: link characters, less trailing punctuation and
// unbalanced closing brackets.
size_t linkEnd(Units u, size_t from) {
  // For a link text "wiki/Foo_(bar))." the run takes all of it and the '.' is dropped. The last
  // ')' then leaves one more close than open (balance -1) and is dropped too. With
  // "wiki/Foo_(bar)" left, the balance is 0 and the ')' stays.
  size_t end = from;
  while (end < u.size() && isLinkChar(u[end])) ++end;
  for (;;) {
    if (end <= from) return end;
    char16_t last = u[end - 1];
    if (last == u'.' || last == u',' || last == u';' || last == u':' || last == u'!' || last == u'?' ||
        last == u'\'' || last == u'"') {
      --end;
      continue;
    }
    if (last == u')' || last == u']') {
      char16_t open = last == u')' ? u'(' : u'[';
      long balance = 0;
      for (size_t i = from; i < end; ++i) balance += u[i] == open ? 1 : (u[i] == last ? -1 : 0);
      if (balance < 0) {
        --end;
        continue;
      }
    }
    return end;
  }
}

// A word starts at the text's start or after a character that cannot join a host, address or path.
// So "a.example.com" is not read again from "example", and a path segment after '/' does not start
// a new link.
bool startsWord(Units u, size_t i) {
  return i == 0 || !(isAsciiAlnum(u[i - 1]) || u[i - 1] == u'.' || u[i - 1] == u'@' || u[i - 1] == u'-' ||
                     u[i - 1] == u'_' || u[i - 1] == u'/');
}

// prefix must already be lower case, since only the text side is folded; i must not exceed
// u.size().
bool hasPrefixFold(Units u, size_t i, std::u16string_view prefix) {
  if (u.size() - i < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (lower(u[i + k]) != prefix[k]) return false;
  }
  return true;
}

// Compares after folding case, so "COM" matches as well as "com".
bool isCommonTopLevelDomain(Units label) {
  static constexpr std::array<std::u16string_view, 16> kDomains = {
      u"com", u"net", u"org", u"cn", u"edu", u"gov", u"info", u"io",
      u"me", u"co", u"cc", u"tv", u"biz", u"mobi", u"hk", u"tw"};
  std::u16string folded;
  for (char16_t c : label) folded += lower(c);
  return std::find(kDomains.begin(), kDomains.end(), folded) != kDomains.end();
}

void findLinks(Units u, std::vector<Finding>& out) {
  size_t i = 0;
  while (i < u.size()) {
    // Only an ASCII letter or digit at a word start can begin any of the three link forms.
    if (!isAsciiAlnum(u[i]) || !startsWord(u, i)) {
      ++i;
      continue;
    }
    // The word that starts here: letters of a scheme, a host name, or an e-mail's local part.
    size_t j = i;
    while (j < u.size() && (isAsciiAlnum(u[j]) || u[j] == u'+' || u[j] == u'-' || u[j] == u'.')) ++j;
    // scheme://
    if (isAsciiLetter(u[i]) && j + 3 <= u.size() && u.substr(j, 3) == u"://" && j + 3 < u.size() &&
        isLinkChar(u[j + 3])) {
      size_t end = linkEnd(u, i);
      if (end > j + 3) {
        out.push_back({i, end - i, 0, TextCheckingResult::linkCheckingResultWithRange({i, end - i}, ascii(u, i, end))});
        i = end;
        continue;
      }
    }
    // local@host.domain
    size_t at = i;
    while (at < u.size() && (isAsciiAlnum(u[at]) || u[at] == u'.' || u[at] == u'_' || u[at] == u'%' ||
                             u[at] == u'+' || u[at] == u'-')) {
      ++at;
    }
    if (at < u.size() && u[at] == u'@' && at > i) {
      size_t hostEnd = at + 1;
      while (hostEnd < u.size() && isHostChar(u[hostEnd])) ++hostEnd;
      while (hostEnd > at + 1 && (u[hostEnd - 1] == u'.' || u[hostEnd - 1] == u'-')) --hostEnd;
      Units host = u.substr(at + 1, hostEnd - at - 1);
      size_t dot = host.rfind(u'.');
      if (dot != Units::npos && dot > 0 && host.size() - dot - 1 >= 2 &&
          std::all_of(host.begin() + static_cast<std::ptrdiff_t>(dot) + 1, host.end(), isAsciiLetter)) {
        out.push_back({i, hostEnd - i, 0,
                       TextCheckingResult::linkCheckingResultWithRange({i, hostEnd - i}, "mailto:" + ascii(u, i, hostEnd))});
        i = hostEnd;
        continue;
      }
    }
    // www.host or host.tld, then an optional path.
    size_t hostEnd = i;
    while (hostEnd < u.size() && isHostChar(u[hostEnd])) ++hostEnd;
    while (hostEnd > i && (u[hostEnd - 1] == u'.' || u[hostEnd - 1] == u'-')) --hostEnd;
    Units host = u.substr(i, hostEnd - i);
    bool www = hasPrefixFold(u, i, u"www.") && host.size() > 4;
    size_t dot = host.rfind(u'.');
    bool domain = dot != Units::npos && dot > 0 && isCommonTopLevelDomain(host.substr(dot + 1));
    if (www || domain) {
      size_t end = hostEnd;
      // A path is taken only when the host is followed by one of these characters. linkEnd then
      // rescans from i, and max keeps the whole host even if trimming cut deeper.
      if (end < u.size() && (u[end] == u'/' || u[end] == u':' || u[end] == u'?' || u[end] == u'#')) {
        end = std::max(end, linkEnd(u, i));
      }
      out.push_back({i, end - i, 0, TextCheckingResult::linkCheckingResultWithRange({i, end - i}, "http://" + ascii(u, i, end))});
      i = end;
      continue;
    }
    // No link starts here, so the scan skips the whole scanned word rather than restarting inside
    // it.
    i = std::max(j, i + 1);
  }
}

// kDays allows 29 for February. The leap test then rejects 29 February outside leap years, e.g.
// 1900, which is divisible by 100 but not 400.
bool validDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(m == 2 && d == 29 && !leap);
}

// Reads up to max digits at i; nullopt when there are none or more than max.
std::optional<int> readNumber(Units u, size_t& i, size_t min, size_t max) {
  size_t from = i;
  int value = 0;
  while (i < u.size() && isDigit(u[i]) && i - from < max + 1) value = value * 10 + (u[i++] - u'0');
  if (i - from < min || i - from > max) {
    i = from;
    return std::nullopt;
  }
  return value;
}

void findDates(Units u, std::vector<Finding>& out) {
  // Eight units is the shortest date, "2014-5-6".
  for (size_t i = 0; i + 8 <= u.size(); ++i) {
    // A date may not continue a word, a number or an earlier date-like run.
    if (!isDigit(u[i]) || (i > 0 && (isAsciiAlnum(u[i - 1]) || u[i - 1] == u'-' || u[i - 1] == u'/'))) continue;
    size_t p = i;
    auto year = readNumber(u, p, 4, 4);
    if (!year || p >= u.size()) continue;
    char16_t sep = u[p];
    bool chinese = sep == u'年';
    // Both separators must be the same '-' or '/'. Otherwise the text must be the Chinese form,
    // where month and day are each closed by their own character.
    if (sep != u'-' && sep != u'/' && !chinese) continue;
    ++p;
    auto month = readNumber(u, p, 1, 2);
    if (!month || p >= u.size() || u[p] != (chinese ? u'月' : sep)) continue;
    ++p;
    auto day = readNumber(u, p, 1, 2);
    if (!day || !validDate(*year, *month, *day)) continue;
    if (chinese) {
      if (p >= u.size() || u[p] != u'日') continue;
      ++p;
    } else if (p < u.size() && (isAsciiAlnum(u[p]) || u[p] == sep)) {
      continue;
    }
    // The day count times 86400 seconds gives midnight of that day; any time found below is added
    // to it.
    int64_t seconds = Date::daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400;
    // An optional time: "10:30" or "10:30:15".
    size_t t = p;
    // Only a Latin date takes one space before the time; after the Chinese form the time must
    // follow directly.
    if (t < u.size() && u[t] == u' ' && !chinese) ++t;
    auto hour = readNumber(u, t, 1, 2);
    // A time needs the ':'. An hour with no minutes is ignored, and the date then ends at the day.
    if (hour && t < u.size() && u[t] == u':') {
      size_t m = t + 1;
      auto minute = readNumber(u, m, 2, 2);
      if (minute && *hour < 24 && *minute < 60) {
        int second = 0;
        size_t s = m;
        if (s < u.size() && u[s] == u':') {
          ++s;
          auto sec = readNumber(u, s, 2, 2);
          if (sec && *sec < 60) {
            second = *sec;
            m = s;
          }
        }
        // The time counts only if it does not run into a letter or digit. "10:30:5" keeps 10:30,
        // since the seconds fail and ':' is not alphanumeric, while "10:30x" drops the time and
        // leaves the date.
        if (m >= u.size() || !isAsciiAlnum(u[m])) {
          seconds += *hour * 3600 + *minute * 60 + second;
          p = m;
        }
      }
    }
    out.push_back({i, p - i, 1,
                   TextCheckingResult::dateCheckingResultWithRange({i, p - i}, Date{static_cast<double>(seconds)})});
    // The loop's ++i then resumes right after the finding.
    i = p - 1;
  }
}

void findPhoneNumbers(Units u, std::vector<Finding>& out) {
  // Where a number could end: after a group of digits (or a closing parenthesis), with the digits
  // counted so far.
  struct Boundary {
    size_t end;
    size_t digits;
  };
  size_t i = 0;
  while (i < u.size()) {
    char16_t c = u[i];
    bool canStart = isDigit(c) || c == u'+' || c == u'(';
    // A number may not begin inside a word or another number, or right after a '+'.
    if (!canStart || (i > 0 && (isAsciiAlnum(u[i - 1]) || isNumberJoiner(u[i - 1]) || u[i - 1] == u'+'))) {
      ++i;
      continue;
    }
    std::vector<Boundary> boundaries;
    size_t p = i, digits = 0;
    bool open = false;
    if (u[p] == u'+') ++p;
    while (p < u.size()) {
      char16_t d = u[p];
      if (isDigit(d)) {
        ++digits;
        ++p;
        // No boundary is recorded inside parentheses, so a number cannot end within an area code.
        if (!open && (p == u.size() || !isDigit(u[p]))) boundaries.push_back({p, digits});
      } else if ((d == u' ' || d == u'-') && p + 1 < u.size() && (isDigit(u[p + 1]) || u[p + 1] == u'(') && p > i &&
                 (isDigit(u[p - 1]) || u[p - 1] == u')')) {
        // A single space or '-' joins groups only between a digit or ')' and a digit or '('. Two
        // spaces in a row end the scan.
        ++p;
      } else if (d == u'(' && !open && (p == i || u[p - 1] == u' ' || u[p - 1] == u'+')) {
        open = true;
        ++p;
      } else if (d == u')' && open && p > i && isDigit(u[p - 1])) {
        open = false;
        ++p;
      } else {
        break;
      }
    }
    // The longest reading that is a phone number: 7 to 15 digits, not running on into letters or
    // into more digits, not shaped like a date.
    bool found = false;
    // Tries the longest reading first. For "+86 138-1234-5678" the boundaries hold 2, 5, 9 and 13
    // digits, and the 13-digit end is taken.
    for (auto b = boundaries.rbegin(); b != boundaries.rend(); ++b) {
      size_t end = b->end;
      // "3.14159265" and "12345678.5" are numbers; "138-1234" cut before "-5678" is not a phone.
      bool touching = end < u.size() && (isAsciiAlnum(u[end]) || u[end] == u'@' ||
                                         (isNumberJoiner(u[end]) && end + 1 < u.size() && isDigit(u[end + 1])));
      Units text = u.substr(i, end - i);
      // This rejects "2014-05-06": ten units, '-' at index 4, two '-' and eight digits.
      bool dateShaped = text.size() >= 8 && text[4] == u'-' && std::count(text.begin(), text.end(), u'-') == 2 &&
                        std::count_if(text.begin(), text.end(), isDigit) + 2 == static_cast<long>(text.size());
      if (touching || dateShaped || b->digits < 7 || b->digits > 15) continue;
      out.push_back({i, end - i, 2,
                     TextCheckingResult::phoneNumberCheckingResultWithRange({i, end - i}, utf16::toUtf8(text))});
      i = end;
      found = true;
      break;
    }
    // When no reading fits, the scan skips past everything it read, so those digits are not tried
    // again as new starts.
    if (!found) i = std::max(i + 1, p);
  }
}

}  // namespace

std::shared_ptr<const DataDetector> DataDetector::dataDetectorWithTypes(TextCheckingTypes types, ErrorPtr* error) {
  // Fails for an empty mask or any bit outside kDetectorTypes; the error's NSInvalidValue holds
  // the whole mask as given.
  if (types == 0 || (types & ~kDetectorTypes) != 0) {
    if (error) {
      *error = Error::make("NSCocoaErrorDomain", kFormattingError,
                           Dictionary{{"NSInvalidValue", static_cast<uint64_t>(types)},
                                      {kLocalizedDescriptionKey, std::string("The value is invalid.")}});
    }
    return nullptr;
  }
  auto detector = std::make_shared<DataDetector>();
  detector->types_ = types;
  if (error) *error = nullptr;
  return detector;
}

// Two detectors are equal exactly when their masks match, in line with hash, which is the mask
// itself.
bool DataDetector::isEqual(const Object& other) const {
  auto* o = dynamic_cast<const DataDetector*>(&other);
  return o && o->types_ == types_;
}

void DataDetector::enumerateMatchesInString(std::string_view string, MatchingOptions options, utf16::Range range,
                                            const Block& block) const {
  if (!block) return;
  std::u16string units = utf16::fromUtf8(string);
  // A range starting past the end reports nothing, not even completion; a length running past the
  // end is cut.
  if (range.location > units.size()) return;
  range.length = std::min(range.length, units.size() - range.location);
  // The scanners see only this part, so its first unit counts as the start of the text. A link or
  // number may begin there even if the text before the range would join it.
  Units part = Units(units).substr(range.location, range.length);

  std::vector<Finding> found;
  if (types_ & mask(TextCheckingType::Link)) findLinks(part, found);
  if (types_ & mask(TextCheckingType::Date)) findDates(part, found);
  if (types_ & mask(TextCheckingType::PhoneNumber)) findPhoneNumbers(part, found);
  // Sorts by priority first (links 0, dates 1, phones 2), then by location. The overlap pass below
  // keeps whichever finding comes first in this order.
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.location < b.location;
  });
  // Keep the winners of overlaps (kept is ordered by location and never overlaps itself).
  std::map<size_t, Finding> kept;
  for (auto& f : found) {
    // kept holds no overlaps, so only the nearest finding at or after f and the one before it can
    // touch f.
    auto next = kept.lower_bound(f.location);
    if (next != kept.end() && next->first < f.location + f.length) continue;
    if (next != kept.begin() && std::prev(next)->second.location + std::prev(next)->second.length > f.location) continue;
    kept.emplace(f.location, std::move(f));
  }
  bool stop = false;
  // With Anchored, reporting starts at the part's first unit and stops at the first gap between
  // findings.
  const bool anchored = (static_cast<uint64_t>(options) & static_cast<uint64_t>(MatchingOptions::Anchored)) != 0;
  size_t expected = 0;
  for (const auto& entry : kept) {
    const Finding& f = entry.second;
    if (anchored && f.location != expected) break;
    expected = f.location + f.length;
    // Findings count from the part, so a non-zero range start is added back to their ranges.
    block(range.location == 0 ? f.result : f.result->resultByAdjustingRangesWithOffset(static_cast<int64_t>(range.location)),
          MatchingFlags::None, stop);
    if (stop) return;
  }
  // Completion is still reported after an anchored break, but not after the block has set stop.
  if (static_cast<uint64_t>(options) & static_cast<uint64_t>(MatchingOptions::ReportCompletion)) {
    block(nullptr, MatchingFlags::Completed, stop);
  }
}

}  // namespace ns

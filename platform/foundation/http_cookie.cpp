/*
 * Turns Set-Cookie reply fields into HTTPCookie values and cookies back into one Cookie request
 * field. cookiesWithResponseHeaderFields splits each Set-Cookie field into single-cookie pieces.
 * It hands each piece to cookieWithSetCookieString, which reads the name=value pair and the
 * attributes, then checks any Domain against the setting host. Expires values go through
 * parseCookieDate, which reads date tokens in any order. The helpers in the unnamed namespace are
 * private to this file.
 */
#include "platform/foundation/http_cookie.h"

#include "platform/foundation/date.h"

#include <cctype>

namespace ns {
namespace {

// Strips only spaces and tabs; other whitespace stays in the text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // Compares just the first prefix.size() characters, so a text shorter than the prefix is false
  // without calling headerNameEquals.
  return text.size() >= prefix.size() && headerNameEquals(text.substr(0, prefix.size()), prefix);
}

bool isIPAddress(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  for (char c : host)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  return !host.empty();
}

// The directory of the request path, as the default path of a cookie.
std::string defaultPath(const URL& url) {
  const std::string& path = url.percentEncodedPath();
  // An empty or relative path gives "/"; otherwise the path is cut at its last slash, e.g.
  // "/a/b/c" gives "/a/b" and "/a" gives "/".
  if (path.empty() || path.front() != '/') return "/";
  const size_t slash = path.rfind('/');
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Date tokens split at these characters; digits, letters and ':' fall outside the ranges, so
// "10:18:14" stays one token.
bool isDelimiter(char c) {
  return c == '\t' || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool allDigits(std::string_view text) {
  // Empty is refused, so a Max-Age of "" or a lone "-" is skipped.
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "Wed" or "Wednesday": what stands before the comma of an Expires date.
bool isWeekdayName(std::string_view text) {
  // Any run of three or more letters passes, so "Wed" and "Wednesday" do but "09" does not.
  if (text.size() < 3) return false;
  for (char c : text)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

// The first comma of text that can end a cookie: not inside the double quotes of a value. Quotes
// count only before the first ";", so a stray quote in an attribute cannot swallow later cookies.
size_t commaOutsideQuotedValue(std::string_view text) {
  // For "a=\"x,y\", b=2" the comma inside the quotes is passed over and the index of the one
  // before " b" is returned.
  bool quoted = false;
  bool inAttributes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';' && !quoted) inAttributes = true;
    if (c == '"' && !inAttributes) quoted = !quoted;
    if (c == ',' && !quoted) return i;
  }
  return std::string_view::npos;
}

}  // namespace

// Each token fills the first empty slot it fits, tried in order: time, day (1–2 leading digits),
// month (first three letters), year (2–4 leading digits). Tokens that fit no slot are ignored.
// "Wed, 09 Jun 2021 10:18:14 GMT" gives day 9, month 6, year 2021 and 10:18:14, skipping "Wed" and
// "GMT".
std::optional<double> parseCookieDate(std::string_view text) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<int> hour, minute, second, day, month, year;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isDelimiter(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    // Only trailing delimiters leave an empty token; since i is then at the end, the loop stops.
    if (token.empty()) continue;
    if (!hour) {
      // hh:mm:ss, one or two digits each.
      int parts[3];
      size_t p = 0;
      int count = 0;
      bool ok = true;
      // Each part takes at most two digits, so "1:2:3" and "01:02:03" pass while "100:00:00" fails
      // on its third digit and falls through to the day, month and year checks.
      for (; count < 3; ++count) {
        size_t q = p;
        while (q < token.size() && q - p < 2 && std::isdigit(static_cast<unsigned char>(token[q]))) ++q;
        if (q == p) {
          ok = false;
          break;
        }
        parts[count] = std::stoi(std::string(token.substr(p, q - p)));
        p = q;
        if (count < 2) {
          if (p >= token.size() || token[p] != ':') {
            ok = false;
            break;
          }
          ++p;
        }
      }
      if (ok && count == 3) {
        hour = parts[0];
        minute = parts[1];
        second = parts[2];
        continue;
      }
    }
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    if (!day && digits >= 1 && digits <= 2) {
      day = std::stoi(std::string(token.substr(0, digits)));
      continue;
    }
    if (!month && token.size() >= 3) {
      const std::string m = lowerCase(token.substr(0, 3));
      bool found = false;
      for (int k = 0; k < 12; ++k) {
        if (m == kMonths[k]) {
          month = k + 1;
          found = true;
          break;
        }
      }
      if (found) continue;
    }
    if (!year && digits >= 2 && digits <= 4) {
      year = std::stoi(std::string(token.substr(0, digits)));
      continue;
    }
  }
  if (!hour || !day || !month || !year) return std::nullopt;
  // Two-digit years are widened: "98" becomes 1998 and "21" becomes 2021.
  if (*year >= 70 && *year <= 99) *year += 1900;
  if (*year >= 0 && *year <= 69) *year += 2000;
  // Minute and second are always set together with hour, so dereferencing them here is sound; the
  // month is already 1–12 from the lookup.
  if (*year < 1601 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const int64_t days = Date::daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // A day past the month's end (30 February) names no moment.
  const int64_t nextMonth = *month == 12 ? Date::daysFromCivil(*year + 1, 1, 1)
                                          : Date::daysFromCivil(*year, static_cast<unsigned>(*month + 1), 1);
  if (days >= nextMonth) return std::nullopt;
  // Whole days plus the time of day: 10:18:14 adds 36000 + 1080 + 14 = 37094 seconds.
  return static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second);
}

// The host is lowercased first; a URL without a host yields no cookie.
std::optional<HTTPCookie> HTTPCookie::cookieWithSetCookieString(std::string_view text, const URL& url) {
  const std::string host = lowerCase(url.host().value_or(""));
  if (host.empty()) return std::nullopt;
  // The pair is the text before the first ';'. Without '=' the cookie is refused, while an empty
  // value ("a=") is kept.
  std::string_view pair = text.substr(0, text.find(';'));
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  HTTPCookie cookie;
  cookie.name_ = std::string(trim(pair.substr(0, equals)));
  cookie.value_ = std::string(trim(pair.substr(equals + 1)));
  if (cookie.name_.empty()) return std::nullopt;
  // Host-only domain and the request's directory as defaults; the attributes below may replace
  // them.
  cookie.domain_ = host;
  cookie.path_ = defaultPath(url);

  std::optional<double> maxAgeExpiry;
  // Where an attribute is repeated, the last one counts.
  std::optional<std::string> domainAttribute;
  // Byte counts of the Domain and Path values that took effect, for sizeAsSent_; zero when none
  // was sent.
  size_t domainSent = 0;
  size_t pathSent = 0;
  // Attributes start after the ';' that ended the pair; with no ';' there are none.
  std::string_view rest = text.size() > pair.size() ? text.substr(pair.size() + 1) : std::string_view{};
  while (!rest.empty()) {
    const size_t semicolon = rest.find(';');
    std::string_view attribute = trim(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    const size_t eq = attribute.find('=');
    // Keys are lowercased, so "Max-Age" and "max-age" match alike; unknown keys are ignored.
    const std::string key = lowerCase(trim(attribute.substr(0, eq)));
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : trim(attribute.substr(eq + 1));
    if (key == "domain") {
      // An empty Domain is no Domain at all.
      if (!value.empty()) {
        domainAttribute = lowerCase(value);
        domainSent = value.size();
      }
    } else if (key == "path") {
      const bool valid = !value.empty() && value.front() == '/';
      // A Path not starting with '/' resets to the default and counts no bytes, even after an
      // earlier valid Path.
      cookie.path_ = valid ? std::string(value) : defaultPath(url);
      pathSent = valid ? value.size() : 0;
    } else if (key == "expires") {
      // An unreadable Expires leaves any earlier date in place.
      if (auto date = parseCookieDate(value)) cookie.expiresDate_ = Date{*date};
    } else if (key == "max-age") {
      std::string_view digits = value;
      const bool negative = !digits.empty() && digits.front() == '-';
      if (negative) digits.remove_prefix(1);
      // A malformed value such as "10s" is skipped, keeping any earlier Max-Age.
      if (!allDigits(digits)) continue;
      // More than twelve digits caps at 1e12 seconds, so stod never sees an out-of-range number.
      double seconds = digits.size() > 12 ? 1e12 : std::stod(std::string(digits));
      if (negative) seconds = -seconds;
      // Zero or less expires the cookie at once.
      maxAgeExpiry = seconds <= 0 ? 0.0 : Date::now().secondsSince1970 + seconds;
    } else if (key == "secure") {
      cookie.secure_ = true;
    } else if (key == "httponly") {
      cookie.httpOnly_ = true;
    }
  }
  if (domainAttribute) {
    // One leading dot is allowed and means nothing; a second one names no domain.
    std::string domain = *domainAttribute;
    // The value was non-empty when stored, so front() is safe.
    if (domain.front() == '.') domain.erase(domain.begin());
    if (domain.empty()) domainSent = 0;  // "." leaves the host's own domain
    if (!domain.empty()) {
      // "..example.com" still starts with a dot after one is dropped, so it is refused.
      if (domain.front() == '.') return std::nullopt;
      // The setter's host must be the domain or lie below it; an address only sets for itself.
      const bool exact = host == domain;
      const bool below = !isIPAddress(host) && host.size() > domain.size() &&
                         host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                         host[host.size() - domain.size() - 1] == '.';
      // A bare top-level name ("com") would reach every site under it.
      if ((!exact && !below) || (!exact && domain.find('.') == std::string::npos)) return std::nullopt;
      // An address host keeps its own name with no dot, so the cookie stays host-only.
      cookie.domain_ = isIPAddress(host) ? host : "." + domain;
    }
  }
  // Applied after every attribute, so Max-Age beats Expires whichever comes first.
  if (maxAgeExpiry) cookie.expiresDate_ = Date{*maxAgeExpiry};
  // "a=1; Domain=example.com; Path=/x" gives 1 + 1 + 11 + 2 = 15 bytes.
  cookie.sizeAsSent_ = cookie.name_.size() + cookie.value_.size() + domainSent + pathSent;
  return cookie;
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithResponseHeaderFields(const HTTPHeaderFields& headers, const URL& url) {
  std::vector<HTTPCookie> cookies;
  for (const auto& [name, value] : headers) {
    // Fields other than Set-Cookie are skipped; several Set-Cookie fields each add their cookies
    // in order.
    if (!headerNameEquals(name, "Set-Cookie")) continue;
    // Split at commas, gluing back the comma of an Expires date ("expires=Wed, 09 Jun ...") and
    // keeping whole a quoted value ("a=\"x,y\"").
    std::vector<std::string> pieces;
    std::string_view rest = value;
    while (true) {
      const size_t comma = commaOutsideQuotedValue(rest);
      std::string_view piece = rest.substr(0, comma);
      bool glued = false;
      if (!pieces.empty()) {
        const std::string& current = pieces.back();
        const size_t lastSemicolon = current.rfind(';');
        std::string_view lastAttribute =
            trim(std::string_view(current).substr(lastSemicolon == std::string::npos ? 0 : lastSemicolon + 1));
        // "a=1; expires=Wed, 09 Jun 2021 10:18:14 GMT" splits into "a=1; expires=Wed" and " 09
        // Jun…", which is glued back. The ';' test keeps a cookie named "expires" ("expires=Wed,
        // b=2") from swallowing the next cookie.
        if (lastSemicolon != std::string::npos && startsWithIgnoringCase(lastAttribute, "expires=") &&
            isWeekdayName(trim(lastAttribute.substr(8)))) {
          pieces.back() += ",";
          pieces.back() += piece;
          glued = true;
        }
      }
      // Empty pieces are kept here and dropped in the loop below.
      if (!glued) pieces.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    for (const auto& piece : pieces) {
      if (trim(piece).empty()) continue;
      // Malformed or refused pieces are dropped without affecting the other cookies.
      if (auto cookie = cookieWithSetCookieString(trim(piece), url)) cookies.push_back(std::move(*cookie));
    }
  }
  return cookies;
}

HTTPHeaderFields HTTPCookie::requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies) {
  HTTPHeaderFields fields;
  // No cookies means no Cookie field at all, rather than an empty one.
  if (cookies.empty()) return fields;
  std::string text;
  for (const auto& cookie : cookies) {
    if (!text.empty()) text += "; ";
    // Names and values are written exactly as stored, with no quoting or escaping.
    text += cookie.name() + "=" + cookie.value();
  }
  fields.set("Cookie", std::move(text));
  return fields;
}

}  // namespace ns

/*
 * Parses URL references by checking every character first and then splitting the text into scheme,
 * fragment, query, authority (user, password, host, port) and path. Parsed values keep the
 * caller's text as absoluteString. Resolving against a base follows the RFC 3986 reference rules,
 * with removeDotSegments on the merged path. recompose then rebuilds the string from the parts,
 * guarding paths that would otherwise read back as a host or a scheme. The percent-escape helpers
 * are shared with the parser: addingPercentEscapes escapes exactly the bytes that
 * isLegalURLCharacter rejects, plus any characters the caller lists.
 */
#include "platform/foundation/url.h"

#include <arpa/inet.h>

#include <cctype>
#include <vector>

#include "platform/foundation/utf16.h"

namespace ns {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  // Callers check isHex first; for 'b' this gives ('b' - 'a') + 10 = 11.
  return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Characters that may stand in a URL as they are: unreserved, reserved, and the escape mark.
bool isLegalURLCharacter(char c) {
  if (isAlpha(c) || isDigit(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(':
    case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '/': case '?':
    case '#': case '[': case ']': case '@': case '%':
      return true;
    default:
      return false;
  }
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
  // Kept segments; ".." drops the last one kept, and never goes above the root. For example,
  // "/a/b/../c/." keeps [a, c] and gives "/a/c/".
  std::vector<std::string> out;
  const bool absolute = !input.empty() && input.front() == '/';
  size_t pos = absolute ? 1 : 0;
  bool trailingSlash = false;
  // The "<=" lets a trailing "/" produce a final empty segment, so "a/" splits into "a" and "" and
  // joins back as "a/".
  while (pos <= input.size()) {
    size_t next = input.find('/', pos);
    const bool last = next == std::string_view::npos;
    std::string_view segment = input.substr(pos, last ? std::string_view::npos : next - pos);
    if (segment == ".") {
      trailingSlash = true;
    } else if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailingSlash = true;
    } else {
      out.emplace_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    pos = next + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += '/';
    result += out[i];
  }
  // A path ending in "." or ".." gets a trailing "/", unless nothing is left: "a/.." gives "",
  // which the base overload then rejects.
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

}  // namespace

std::optional<URL> URL::URLWithString(std::string_view text) {
  // Empty text is no URL here; the base overload treats it as the base itself.
  if (text.empty()) return std::nullopt;
  bool sawHash = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!isLegalURLCharacter(c)) return std::nullopt;
    // A "%" needs two hex digits after it, so "%4" at the end or "%G1" fails.
    if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return std::nullopt;
    if (c == '#') {
      if (sawHash) return std::nullopt;
      sawHash = true;
    }
  }

  URL url;
  std::string_view rest = text;
  // A scheme is letters, digits, "+", "-", "." after a first letter, ended by ":".
  if (isAlpha(rest.front())) {
    size_t i = 1;
    while (i < rest.size() && (isAlpha(rest[i]) || isDigit(rest[i]) || rest[i] == '+' || rest[i] == '-' ||
                               rest[i] == '.'))
      ++i;
    if (i < rest.size() && rest[i] == ':') {
      url.scheme_ = std::string(rest.substr(0, i));
      rest.remove_prefix(i + 1);
    }
  }

  // The fragment is split off before the query, so a "?" after "#" stays in the fragment.
  const size_t hashAt = rest.find('#');
  if (hashAt != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hashAt + 1));
    rest = rest.substr(0, hashAt);
  }
  const size_t queryAt = rest.find('?');
  if (queryAt != std::string_view::npos) {
    url.query_ = std::string(rest.substr(queryAt + 1));
    rest = rest.substr(0, queryAt);
  }

  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    url.hasAuthority_ = true;
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

    // The last "@" ends the user information, so "a@b@h" has user "a@b" and host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      if (userinfo.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      const size_t colon = userinfo.find(':');
      url.user_ = std::string(userinfo.substr(0, colon));
      if (colon != std::string_view::npos) url.password_ = std::string(userinfo.substr(colon + 1));
    }
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
      const size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inside = authority.substr(1, close - 1);
      // Brackets hold an IPv6 address and nothing else: "[:]" or "[0::0::0]" name no host.
      in6_addr address;
      // The length check keeps the copy within what inet_pton can accept as an IPv6 address.
      if (inside.empty() || inside.size() >= INET6_ADDRSTRLEN ||
          inet_pton(AF_INET6, std::string(inside).c_str(), &address) != 1)
        return std::nullopt;
      url.host_ = std::string(inside);
      url.bracketedHost_ = true;
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      if (authority.find_first_of("[]") != std::string_view::npos) return std::nullopt;
      // The last ":" starts the port; "h:" sets hasPort with empty text, which leaves port_ unset.
      const size_t colon = authority.rfind(':');
      if (colon != std::string_view::npos) {
        hasPort = true;
        portText = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
      }
      // Only a bracketed (IPv6) host may hold a colon; "a:b:" would read back differently.
      if (authority.find(':') != std::string_view::npos) return std::nullopt;
      url.host_ = std::string(authority);
    }
    if (hasPort && !portText.empty()) {
      // At most five digits, so the int cannot overflow before it is compared with 65535.
      if (portText.size() > 5) return std::nullopt;
      int port = 0;
      for (char c : portText) {
        if (!isDigit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
      }
      if (port > 65535) return std::nullopt;
      url.port_ = port;
    }
  }

  if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  if (url.query_ && url.query_->find_first_of("[]") != std::string::npos) return std::nullopt;
  url.path_ = std::string(rest);
  // The text is kept verbatim; only resolution and fileURLWithPath's fallback go through
  // recompose.
  url.string_ = std::string(text);
  return url;
}

std::optional<URL> URL::URLWithString(std::string_view text, const URL& base) {
  auto ref = URLWithString(text);
  if (!ref) {
    // An empty reference is the base itself, less its fragment.
    if (!text.empty()) return std::nullopt;
    URL target = base;
    target.fragment_.reset();
    target.recompose();
    if (target.absoluteString().empty()) return std::nullopt;
    return target;
  }
  URL target = *ref;
  // A reference with its own scheme keeps all its parts; only its path is normalised.
  if (!ref->scheme_.empty()) {
    target.path_ = removeDotSegments(ref->path_);
  } else {
    target.scheme_ = base.scheme_;
    if (!ref->hasAuthority_) {
      target.hasAuthority_ = base.hasAuthority_;
      target.user_ = base.user_;
      target.password_ = base.password_;
      target.host_ = base.host_;
      target.bracketedHost_ = base.bracketedHost_;
      target.port_ = base.port_;
      // An empty path keeps the base path, and also the base query unless the reference brings
      // one.
      if (ref->path_.empty()) {
        target.path_ = base.path_;
        if (!ref->query_) target.query_ = base.query_;
      } else if (ref->path_.front() == '/') {
        target.path_ = removeDotSegments(ref->path_);
      } else {
        std::string merged;
        if (base.hasAuthority_ && base.path_.empty()) {
          merged = "/" + ref->path_;
        } else {
          const size_t slash = base.path_.rfind('/');
          merged = (slash == std::string::npos ? std::string() : base.path_.substr(0, slash + 1)) + ref->path_;
        }
        target.path_ = removeDotSegments(merged);
      }
    } else {
      target.path_ = removeDotSegments(ref->path_);
    }
  }
  target.recompose();
  // A relative base can resolve to nothing at all ("a/" with ".."): that is no URL.
  if (target.absoluteString().empty()) return std::nullopt;
  return target;
}

URL URL::fileURLWithPath(std::string_view path) {
  // "?" and "#" are escaped so they cannot start a query or fragment, and "%" so the path is not
  // taken for existing escapes: "/a b?c" becomes "/a%20b%3Fc".
  std::string escaped = addingPercentEscapes(path, "?#[]%;");
  if (escaped.empty() || escaped.front() != '/') escaped.insert(escaped.begin(), '/');
  auto url = URLWithString("file://" + escaped);
  return url ? *url : *URLWithString("file:///");
}

// Rebuilds string_ from the parts after resolution or after the fragment is dropped.
void URL::recompose() {
  std::string s;
  if (!scheme_.empty()) s += scheme_ + ":";
  if (hasAuthority_) {
    s += "//";
    if (user_) {
      s += *user_;
      if (password_) s += ":" + *password_;
      s += "@";
    }
    if (host_) s += bracketedHost_ ? "[" + *host_ + "]" : *host_;
    if (port_) s += ":" + std::to_string(*port_);
  }
  // Keep a resolved path from reading back as something else: "//x" with no authority would
  // become a host, and a leading "a:b" segment with no scheme would become a scheme.
  if (!hasAuthority_ && path_.rfind("//", 0) == 0) {
    // A path "//x" becomes "/.//x", which resolves back to the same path.
    s += "/.";
  } else if (scheme_.empty() && !hasAuthority_ && path_.substr(0, path_.find('/')).find(':') != std::string::npos) {
    s += "./";
  }
  s += path_;
  if (query_) s += "?" + *query_;
  if (fragment_) s += "#" + *fragment_;
  string_ = std::move(s);
}

std::string URL::resourceSpecifier() const {
  // string_ begins with "scheme:" whenever scheme_ is set, both as parsed and as recomposed, so
  // cutting that prefix leaves the rest.
  if (scheme_.empty()) return string_;
  return string_.substr(scheme_.size() + 1);
}

std::string URL::path() const {
  // If the escapes do not decode to valid UTF-8, the escaped path is used as written.
  std::string p = replacingPercentEscapes(path_).value_or(path_);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string URL::lastPathComponent() const {
  std::string p = path();
  if (p == "/" || p.empty()) return p;
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool URL::isFileURL() const {
  if (scheme_.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(scheme_[i])) != "file"[i]) return false;
  return true;
}

std::string addingPercentEscapes(std::string_view text, std::string_view alsoEscape) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isLegalURLCharacter(c) && alsoEscape.find(c) == std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // The high nibble, then the low one: a space (byte 32) becomes "%20".
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::optional<std::string> replacingPercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The same two-hex-digit rule the parser uses; a malformed escape fails the whole text.
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  // Escapes may decode to arbitrary bytes; only text that is valid UTF-8 is returned.
  if (!utf16::isValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace ns

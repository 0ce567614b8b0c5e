#include "src/transport/grv_cookie_storage.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/clock.h"

NS_DEFINE_CLASS(GRVCookieStorage, ns::Object)

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool hasExpired(const ns::HTTPCookie& cookie, double now) {
  return cookie.expiresDate() && cookie.expiresDate()->secondsSince1970 <= now;
}

bool sameKey(const ns::HTTPCookie& a, const ns::HTTPCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

// Whether a cookie for domain may go to host. ".host" must end with the domain and the match must
// begin at a label: a domain with a leading dot, or one preceded by a dot in ".host".
bool isIPAddress(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

bool domainMatches(const std::string& host, const std::string& cookieDomain) {
  const std::string domain = lowerCase(cookieDomain);
  if (host == "localhost") return domain == "localhost" || domain == "localhost.local";
  // An address has no parent domains: "0.0.1" is no domain of "127.0.0.1".
  if (isIPAddress(host)) return domain == host;
  const std::string dotted = "." + host;
  if (domain.empty() || domain.size() > dotted.size()) return false;
  if (dotted.compare(dotted.size() - domain.size(), domain.size(), domain) != 0) return false;
  return domain.front() == '.' || dotted[dotted.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& path, const std::string& cookiePath) {
  if (cookiePath == "/") return true;
  if (path.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

void GRVCookieStorage::setCookies(const std::vector<ns::HTTPCookie>& cookies) {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
  const double now = ns::Clock::nowSeconds();
  for (const ns::HTTPCookie& cookie : cookies) {
    if (cookie.name().empty() || cookie.domain().empty() || cookie.path().empty()) continue;
    if (auto old = findLocked(cookie); old != cookies_.end()) cookies_.erase(old);
    if (!hasExpired(cookie, now)) cookies_.push_back(cookie);
  }
}

std::vector<ns::HTTPCookie> GRVCookieStorage::cookiesForURL(const ns::URL& url) {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
  const std::string host = lowerCase(url.host().value_or(""));
  // The path as written, so that a trailing "/" still counts and escapes compare as the server
  // wrote the cookie's path.
  const std::string path = url.percentEncodedPath().empty() ? "/" : url.percentEncodedPath();
  const bool https = url.scheme() == "https";
  std::vector<ns::HTTPCookie> found;
  if (host.empty()) return found;
  for (const ns::HTTPCookie& cookie : cookies_) {
    if (domainMatches(host, cookie.domain()) && pathMatches(path, cookie.path()) && (!cookie.isSecure() || https))
      found.push_back(cookie);
  }
  return found;
}

void GRVCookieStorage::deleteCookie(const ns::HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  if (auto it = findLocked(cookie); it != cookies_.end()) cookies_.erase(it);
}

std::optional<ns::HTTPCookie> GRVCookieStorage::cookieMatchingCookie(const ns::HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto it = findLocked(cookie);
  if (it == cookies_.end()) return std::nullopt;
  return *it;
}

void GRVCookieStorage::removeExpiredCookies() {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
}

void GRVCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

std::vector<ns::HTTPCookie> GRVCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

void GRVCookieStorage::removeExpiredCookiesLocked() {
  const double now = ns::Clock::nowSeconds();
  std::erase_if(cookies_, [now](const ns::HTTPCookie& c) { return hasExpired(c, now); });
}

std::vector<ns::HTTPCookie>::iterator GRVCookieStorage::findLocked(const ns::HTTPCookie& cookie) {
  return std::find_if(cookies_.begin(), cookies_.end(), [&](const ns::HTTPCookie& c) { return sameKey(c, cookie); });
}

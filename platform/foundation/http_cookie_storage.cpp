#include "platform/foundation/http_cookie_storage.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/clock.h"

namespace ns {

NS_DEFINE_CLASS(HTTPCookieStorage, Object)

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool hasExpired(const HTTPCookie& cookie, double now) {
  return cookie.expiresDate() && cookie.expiresDate()->secondsSince1970 <= now;
}

bool sameKey(const HTTPCookie& a, const HTTPCookie& b) {
  return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

// Whether a cookie for domain may go to host. ".host" must end with the domain and the match must
// begin at a label: a domain with a leading dot, or one preceded by a dot in ".host".
bool isIPAddress(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

// A domain with a leading dot came from a Domain attribute and covers the hosts below it; one
// without is host-only and goes to that host alone.
bool domainMatches(const std::string& host, const std::string& cookieDomain) {
  const std::string domain = lowerCase(cookieDomain);
  if (host == "localhost") return domain == "localhost" || domain == "localhost.local";
  if (domain.empty() || domain.front() != '.') return domain == host;
  // An address has no parent domains: "0.0.1" is no domain of "127.0.0.1".
  if (isIPAddress(host)) return false;
  const std::string dotted = "." + host;
  return domain.size() <= dotted.size() && dotted.compare(dotted.size() - domain.size(), domain.size(), domain) == 0;
}

// The domain a cookie counts against for the per-domain limit.
std::string limitDomain(const HTTPCookie& cookie) {
  std::string domain = lowerCase(cookie.domain());
  if (!domain.empty() && domain.front() == '.') domain.erase(domain.begin());
  return domain;
}

size_t sizeOf(const HTTPCookie& cookie) {
  return cookie.name().size() + cookie.value().size() + cookie.domain().size() + cookie.path().size();
}

bool pathMatches(const std::string& path, const std::string& cookiePath) {
  if (cookiePath == "/") return true;
  if (path.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::sharedHTTPCookieStorage() {
  // Never destroyed: replies on the network thread may still store cookies while the process exits.
  static const auto* jar = new std::shared_ptr<HTTPCookieStorage>(std::make_shared<HTTPCookieStorage>());
  return *jar;
}

void HTTPCookieStorage::resetSharedForTesting() { sharedHTTPCookieStorage()->removeAllCookies(); }

void HTTPCookieStorage::setCookies(const std::vector<HTTPCookie>& cookies) {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
  const double now = Clock::nowSeconds();
  for (const HTTPCookie& cookie : cookies) {
    if (cookie.name().empty() || cookie.domain().empty() || cookie.path().empty()) continue;
    if (sizeOf(cookie) > kMaximumCookieSize) continue;
    if (auto old = findLocked(cookie); old != cookies_.end()) eraseLocked(static_cast<size_t>(old - cookies_.begin()));
    if (hasExpired(cookie, now)) continue;
    cookies_.push_back(cookie);
    uses_.push_back(Use{++useCounter_, limitDomain(cookie)});
    ++perDomain_[uses_.back().domain];
    enforceLimitsLocked(uses_.back().domain);
  }
}

void HTTPCookieStorage::eraseLocked(size_t index) {
  auto count = perDomain_.find(uses_[index].domain);
  if (count != perDomain_.end() && --count->second == 0) perDomain_.erase(count);
  cookies_.erase(cookies_.begin() + static_cast<std::ptrdiff_t>(index));
  uses_.erase(uses_.begin() + static_cast<std::ptrdiff_t>(index));
}

void HTTPCookieStorage::enforceLimitsLocked(const std::string& domain) {
  auto eraseLeastRecentlyUsed = [this](auto&& counts) {
    size_t oldest = cookies_.size();
    for (size_t i = 0; i < cookies_.size(); ++i)
      if (counts(i) && (oldest == cookies_.size() || uses_[i].counter < uses_[oldest].counter)) oldest = i;
    eraseLocked(oldest);
  };
  const std::string counted = domain;  // domain may live in an entry that goes
  while (perDomain_[counted] > kMaximumCookiesPerDomain)
    eraseLeastRecentlyUsed([&](size_t i) { return uses_[i].domain == counted; });
  while (cookies_.size() > kMaximumCookies) eraseLeastRecentlyUsed([](size_t) { return true; });
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
  const std::string host = lowerCase(url.host().value_or(""));
  // The path as written, so that a trailing "/" still counts and escapes compare as the server
  // wrote the cookie's path.
  const std::string path = url.percentEncodedPath().empty() ? "/" : url.percentEncodedPath();
  const bool https = url.scheme() == "https";
  std::vector<HTTPCookie> found;
  if (host.empty()) return found;
  for (size_t i = 0; i < cookies_.size(); ++i) {
    const HTTPCookie& cookie = cookies_[i];
    if (domainMatches(host, cookie.domain()) && pathMatches(path, cookie.path()) && (!cookie.isSecure() || https)) {
      found.push_back(cookie);
      uses_[i].counter = ++useCounter_;
    }
  }
  return found;
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  if (auto it = findLocked(cookie); it != cookies_.end()) eraseLocked(static_cast<size_t>(it - cookies_.begin()));
}

std::optional<HTTPCookie> HTTPCookieStorage::cookieMatchingCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto it = findLocked(cookie);
  if (it == cookies_.end()) return std::nullopt;
  return *it;
}

void HTTPCookieStorage::removeExpiredCookies() {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
}

void HTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
  uses_.clear();
  perDomain_.clear();
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

void HTTPCookieStorage::removeExpiredCookiesLocked() {
  const double now = Clock::nowSeconds();
  for (size_t i = cookies_.size(); i-- > 0;)
    if (hasExpired(cookies_[i], now)) eraseLocked(i);
}

std::vector<HTTPCookie>::iterator HTTPCookieStorage::findLocked(const HTTPCookie& cookie) {
  return std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookie& c) { return sameKey(c, cookie); });
}

}  // namespace ns

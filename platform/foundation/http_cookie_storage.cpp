#include "platform/foundation/http_cookie_storage.h"

#include <algorithm>
#include <cctype>
#include <cmath>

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
  if (auto sent = cookie.sizeAsSent()) return *sent;
  return cookie.name().size() + cookie.value().size() + cookie.domain().size() + cookie.path().size();
}

// Where a cookie's expiry sorts, or nullopt for one that never lapses (a session cookie, or a date
// that names no moment, which no clock reaches).
std::optional<double> expiryOf(const HTTPCookie& cookie) {
  if (!cookie.expiresDate() || std::isnan(cookie.expiresDate()->secondsSince1970)) return std::nullopt;
  return cookie.expiresDate()->secondsSince1970;
}

// Every domain a cookie could have and still go to host: the host itself, each of its dotted
// parent domains (".b.c" and ".c" for "a.b.c", and ".a.b.c"), and the names localhost also
// answers to. domainMatches decides among the cookies found under them.
std::vector<std::string> domainsOf(const std::string& host) {
  std::vector<std::string> domains{host};
  if (host == "localhost") domains.emplace_back("localhost.local");
  const std::string dotted = "." + host;
  for (size_t dot = dotted.find('.'); dot != std::string::npos; dot = dotted.find('.', dot + 1))
    domains.push_back(dotted.substr(dot));
  return domains;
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
    if (auto old = findLocked(cookie)) eraseLocked(*old);
    if (hasExpired(cookie, now)) continue;
    insertLocked(cookie);
  }
}

void HTTPCookieStorage::insertLocked(const HTTPCookie& cookie) {
  const Place place = nextPlace_++;
  Entry& entry = entries_[place];
  entry.cookie = cookie;
  entry.lastUse = ++useCounter_;
  entry.limitDomain = limitDomain(cookie);
  entry.matchDomain = lowerCase(cookie.domain());
  byKey_[{cookie.name(), cookie.domain(), cookie.path()}] = place;
  byMatchDomain_[entry.matchDomain].insert(place);
  if (auto expiry = expiryOf(cookie)) byExpiry_.emplace(*expiry, place);
  byUse_.emplace(entry.lastUse, place);
  byLimitDomain_[entry.limitDomain].emplace(entry.lastUse, place);
  enforceLimitsLocked(entry.limitDomain);
}

void HTTPCookieStorage::eraseLocked(Place place) {
  auto it = entries_.find(place);
  if (it == entries_.end()) return;
  const Entry& entry = it->second;
  const HTTPCookie& cookie = entry.cookie;
  byKey_.erase({cookie.name(), cookie.domain(), cookie.path()});
  if (auto found = byMatchDomain_.find(entry.matchDomain); found != byMatchDomain_.end()) {
    found->second.erase(place);
    if (found->second.empty()) byMatchDomain_.erase(found);
  }
  if (auto expiry = expiryOf(cookie)) byExpiry_.erase({*expiry, place});
  byUse_.erase({entry.lastUse, place});
  if (auto found = byLimitDomain_.find(entry.limitDomain); found != byLimitDomain_.end()) {
    found->second.erase({entry.lastUse, place});
    if (found->second.empty()) byLimitDomain_.erase(found);
  }
  entries_.erase(it);
}

void HTTPCookieStorage::touchLocked(Place place, Entry& entry) {
  auto& domainUses = byLimitDomain_[entry.limitDomain];
  byUse_.erase({entry.lastUse, place});
  domainUses.erase({entry.lastUse, place});
  entry.lastUse = ++useCounter_;
  byUse_.emplace(entry.lastUse, place);
  domainUses.emplace(entry.lastUse, place);
}

void HTTPCookieStorage::enforceLimitsLocked(const std::string& domain) {
  const std::string counted = domain;  // domain may live in an entry that goes
  for (auto uses = byLimitDomain_.find(counted);
       uses != byLimitDomain_.end() && uses->second.size() > kMaximumCookiesPerDomain;
       uses = byLimitDomain_.find(counted)) {
    eraseLocked(uses->second.begin()->second);
  }
  while (entries_.size() > kMaximumCookies) eraseLocked(byUse_.begin()->second);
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
  std::vector<Place> places;
  for (const std::string& domain : domainsOf(host)) {
    auto bucket = byMatchDomain_.find(domain);
    if (bucket != byMatchDomain_.end()) places.insert(places.end(), bucket->second.begin(), bucket->second.end());
  }
  // In the jar's order, each once.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  for (Place place : places) {
    Entry& entry = entries_.at(place);
    const HTTPCookie& cookie = entry.cookie;
    if (domainMatches(host, cookie.domain()) && pathMatches(path, cookie.path()) && (!cookie.isSecure() || https)) {
      found.push_back(cookie);
      touchLocked(place, entry);
    }
  }
  return found;
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  if (auto place = findLocked(cookie)) eraseLocked(*place);
}

std::optional<HTTPCookie> HTTPCookieStorage::cookieMatchingCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto place = findLocked(cookie);
  if (!place) return std::nullopt;
  return entries_.at(*place).cookie;
}

void HTTPCookieStorage::removeExpiredCookies() {
  std::lock_guard lock(mutex_);
  removeExpiredCookiesLocked();
}

void HTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  byKey_.clear();
  byMatchDomain_.clear();
  byExpiry_.clear();
  byUse_.clear();
  byLimitDomain_.clear();
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  std::vector<HTTPCookie> all;
  all.reserve(entries_.size());
  for (const auto& [place, entry] : entries_) all.push_back(entry.cookie);
  return all;
}

void HTTPCookieStorage::removeExpiredCookiesLocked() {
  const double now = Clock::nowSeconds();
  while (!byExpiry_.empty() && byExpiry_.begin()->first <= now) eraseLocked(byExpiry_.begin()->second);
}

std::optional<HTTPCookieStorage::Place> HTTPCookieStorage::findLocked(const HTTPCookie& cookie) const {
  auto it = byKey_.find({cookie.name(), cookie.domain(), cookie.path()});
  if (it == byKey_.end()) return std::nullopt;
  return it->second;
}

}  // namespace ns

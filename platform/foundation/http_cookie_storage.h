// ns::HTTPCookieStorage: a jar of cookies, and the process-wide one (the platform's shared cookie
// storage), where cookies that pages set are kept and can be cleaned away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

namespace ns {

// An in-memory jar of cookies in insertion order, keyed by name, domain and path.
//
// Matching is stricter than a plain suffix test: a cookie whose domain has a leading dot (from a
// Domain attribute) matches on a label boundary (".example.com" goes to "www.example.com" but
// never to "badexample.com"); one without is host-only and goes to that host alone, as does a
// cookie for an address. A path matches on a "/" boundary ("/a" covers "/a" and "/a/b", not
// "/ab"); a secure cookie goes only over "https".
// Bounds: a cookie over kMaximumCookieSize bytes is not stored, counting what its Set-Cookie field
// carried (HTTPCookie::sizeAsSent), or for a cookie made in code its name, value, domain and
// path; beyond kMaximumCookiesPerDomain cookies for one domain, or kMaximumCookies in all, the
// least recently stored or sent go first, so a server cannot make every later request carry a
// giant Cookie header.
// Expired cookies (expiry at or before Clock's now) are dropped whenever the jar is stored to
// or read from.
// Cost: the cookies are indexed by key, by domain, by expiry and by last use, so storing one
// cookie or finding those of a request touches only the cookies concerned, however full the jar.
// Ownership: held by shared_ptr; the shared jar lives for the process.
// Threads: every method may be called from any thread; the jar is locked.
// Failure: a cookie without a name, domain or path is ignored, never an error.
class HTTPCookieStorage : public Object {
  NS_DECLARE_CLASS(HTTPCookieStorage)

 public:
  static constexpr size_t kMaximumCookieSize = 4096;
  static constexpr size_t kMaximumCookiesPerDomain = 50;
  static constexpr size_t kMaximumCookies = 3000;

  HTTPCookieStorage() = default;

  // The process-wide jar.
  static std::shared_ptr<HTTPCookieStorage> sharedHTTPCookieStorage();
  // Empties the process-wide jar.
  static void resetSharedForTesting();

  // Replaces the stored cookie with the same name, domain and path by each given one; a given
  // cookie that has already expired only removes its stored twin.
  void setCookies(const std::vector<HTTPCookie>& cookies);
  std::vector<HTTPCookie> cookiesForURL(const URL& url);
  // Removes the stored cookie with the given one's name, domain and path.
  void deleteCookie(const HTTPCookie& cookie);
  // The first stored cookie with cookie's name, domain and path.
  std::optional<HTTPCookie> cookieMatchingCookie(const HTTPCookie& cookie);
  void removeExpiredCookies();
  void removeAllCookies();

  // A snapshot of the jar, in order.
  std::vector<HTTPCookie> cookies() const;

 private:
  // A stored cookie, known by its place in the jar's order (a number that only grows).
  using Place = uint64_t;
  // When a cookie was last stored or sent, on a counter rather than the clock so that two uses in
  // one instant still have an order; with its place, the order of eviction.
  using Use = std::pair<uint64_t, Place>;
  struct Entry {
    HTTPCookie cookie;
    uint64_t lastUse = 0;
    // The domain it counts against for the per-domain limit, and the one it is found under.
    std::string limitDomain;
    std::string matchDomain;
  };

  // Under mutex_.
  void removeExpiredCookiesLocked();
  std::optional<Place> findLocked(const HTTPCookie& cookie) const;
  void insertLocked(const HTTPCookie& cookie);
  void eraseLocked(Place place);
  void touchLocked(Place place, Entry& entry);
  // Drops the least recently used cookies beyond the limits, after a cookie for domain was added.
  void enforceLimitsLocked(const std::string& domain);

  mutable std::mutex mutex_;
  std::map<Place, Entry> entries_;
  Place nextPlace_ = 0;
  uint64_t useCounter_ = 0;
  std::map<std::tuple<std::string, std::string, std::string>, Place> byKey_;  // name, domain, path
  std::map<std::string, std::set<Place>, std::less<>> byMatchDomain_;
  std::set<std::pair<double, Place>> byExpiry_;
  std::set<Use> byUse_;
  std::map<std::string, std::set<Use>, std::less<>> byLimitDomain_;
};

}  // namespace ns

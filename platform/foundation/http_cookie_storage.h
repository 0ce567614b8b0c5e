// ns::HTTPCookieStorage: a jar of cookies, and the process-wide one (the platform's shared cookie
// storage), where cookies that pages set are kept and can be cleaned away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
// Bounds: a cookie over kMaximumCookieSize bytes (name, value, domain and path) is not stored;
// beyond kMaximumCookiesPerDomain cookies for one domain, or kMaximumCookies in all, the least
// recently stored or sent go first, so a server cannot make every later request carry a giant
// Cookie header.
// Expired cookies (expiry at or before Clock's now) are dropped whenever the jar is stored to
// or read from.
// Ownership: held by shared_ptr; the shared jar lives for the process.
// Threads: every method may be called from any thread; the cookie array is locked.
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
  // Under mutex_.
  void removeExpiredCookiesLocked();
  std::vector<HTTPCookie>::iterator findLocked(const HTTPCookie& cookie);
  // Drops the least recently used cookies beyond the limits, after a cookie for domain was added.
  void enforceLimitsLocked(const std::string& domain);
  void eraseLocked(size_t index);

  mutable std::mutex mutex_;
  std::vector<HTTPCookie> cookies_;
  // Of each cookie (same index): when it was last stored or sent, on a counter rather than the
  // clock so that two uses in one instant still have an order, and the domain it counts against.
  struct Use {
    uint64_t counter;
    std::string domain;
  };
  std::vector<Use> uses_;
  std::map<std::string, size_t> perDomain_;
  uint64_t useCounter_ = 0;
};

}  // namespace ns

// GRVCookieStorage: a cookie jar kept apart from any process-wide one, so that the cookies servers
// set on one fetcher service's requests go back only on that service's later requests.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"

// What a fetcher needs from a cookie jar: the cookies to send to a URL and a place to keep the
// cookies a reply set. Implementations are called from fetchers' threads and must be thread-safe.
class GRVCookieStorageProtocol {
 public:
  virtual ~GRVCookieStorageProtocol() = default;
  // The cookies to send to url, in jar order; empty when none matches.
  virtual std::vector<ns::HTTPCookie> cookiesForURL(const ns::URL& url) = 0;
  virtual void setCookies(const std::vector<ns::HTTPCookie>& cookies) = 0;
};

// An in-memory jar of cookies in insertion order, keyed by name, domain and path.
//
// Matching is stricter than a plain suffix test: a domain matches on a label boundary (a cookie
// for "example.com" goes to "www.example.com" but never to "badexample.com", and a cookie for an
// address goes to that address alone) and a path on a "/"
// boundary ("/a" covers "/a" and "/a/b", not "/ab"); a secure cookie goes only over "https".
// Expired cookies (expiry at or before ns::Clock's now) are dropped whenever the jar is stored to
// or read from.
// Ownership: held by shared_ptr (a fetch history, or the fetcher's process-wide static jar).
// Threads: every method may be called from any thread; the cookie array is locked.
// Failure: a cookie without a name, domain or path is ignored, never an error.
class GRVCookieStorage : public ns::Object, public GRVCookieStorageProtocol {
  NS_DECLARE_CLASS(GRVCookieStorage)

 public:
  GRVCookieStorage() = default;

  // Replaces the stored cookie with the same name, domain and path by each given one; a given
  // cookie that has already expired only removes its stored twin.
  void setCookies(const std::vector<ns::HTTPCookie>& cookies) override;
  std::vector<ns::HTTPCookie> cookiesForURL(const ns::URL& url) override;
  // Removes the stored cookie with the given one's name, domain and path.
  void deleteCookie(const ns::HTTPCookie& cookie);
  // The first stored cookie with cookie's name, domain and path.
  std::optional<ns::HTTPCookie> cookieMatchingCookie(const ns::HTTPCookie& cookie);
  void removeExpiredCookies();
  void removeAllCookies();

  // A snapshot of the jar, in order.
  std::vector<ns::HTTPCookie> cookies() const;

 private:
  // Under mutex_.
  void removeExpiredCookiesLocked();
  std::vector<ns::HTTPCookie>::iterator findLocked(const ns::HTTPCookie& cookie);

  mutable std::mutex mutex_;
  std::vector<ns::HTTPCookie> cookies_;
};

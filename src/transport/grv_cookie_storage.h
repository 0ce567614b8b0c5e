// GRVCookieStorage: a cookie jar kept apart from any process-wide one, so that the cookies servers
// set on one fetcher service's requests go back only on that service's later requests.
#pragma once

#include <vector>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/http_cookie_storage.h"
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

// The platform's jar (its matching, bounds and expiry) seen through the fetcher's protocol.
// Ownership: held by shared_ptr (a fetch history, or the fetcher's process-wide static jar).
class GRVCookieStorage : public ns::HTTPCookieStorage, public GRVCookieStorageProtocol {
  NS_DECLARE_CLASS(GRVCookieStorage)

 public:
  GRVCookieStorage() = default;

  void setCookies(const std::vector<ns::HTTPCookie>& cookies) override { ns::HTTPCookieStorage::setCookies(cookies); }
  std::vector<ns::HTTPCookie> cookiesForURL(const ns::URL& url) override {
    return ns::HTTPCookieStorage::cookiesForURL(url);
  }
};

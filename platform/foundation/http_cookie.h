// ns::HTTPCookie: one cookie, with the conversions from Set-Cookie reply fields and to a Cookie
// request field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace ns {

// A cookie as a server set it. A value type; which cookies go where is decided by the jar that
// holds them, never by the URL connection.
//
// Parsing takes Set-Cookie text from the network: malformed pieces are skipped, never fatal. A
// cookie whose Domain attribute does not cover the host that set it, names a bare top-level
// domain ("com") or starts with two dots, is refused, so a server can only set cookies for itself
// and its parent domains. Without a Domain attribute a cookie is host-only: its domain is the
// host, with no leading dot. A repeated Domain or Path attribute counts as its last occurrence.
class HTTPCookie {
 public:
  HTTPCookie() = default;
  HTTPCookie(std::string name, std::string value, std::string domain, std::string path)
      : name_(std::move(name)), value_(std::move(value)), domain_(std::move(domain)), path_(std::move(path)) {}

  // The cookies of every Set-Cookie field in headers, as set by a reply from url. Several cookies
  // in one field (joined by ", ") are told apart from the comma inside an Expires date or a quoted
  // value.
  static std::vector<HTTPCookie> cookiesWithResponseHeaderFields(const HTTPHeaderFields& headers, const URL& url);
  // The one cookie of a single Set-Cookie value, nullopt when it is malformed or refused.
  static std::optional<HTTPCookie> cookieWithSetCookieString(std::string_view text, const URL& url);
  // {"Cookie": "a=1; b=2"} for the cookies in order; empty when there are none.
  static HTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<HTTPCookie>& cookies);

  const std::string& name() const { return name_; }
  void setName(std::string name) {
    name_ = std::move(name);
    sizeAsSent_.reset();
  }
  const std::string& value() const { return value_; }
  void setValue(std::string value) {
    value_ = std::move(value);
    sizeAsSent_.reset();
  }
  // The host that set it ("www.example.com") or, from a Domain attribute, the domain with a
  // leading dot (".example.com").
  const std::string& domain() const { return domain_; }
  void setDomain(std::string domain) {
    domain_ = std::move(domain);
    sizeAsSent_.reset();
  }
  const std::string& path() const { return path_; }
  void setPath(std::string path) {
    path_ = std::move(path);
    sizeAsSent_.reset();
  }
  // nullopt for a cookie that lasts as long as the session.
  const std::optional<Date>& expiresDate() const { return expiresDate_; }
  void setExpiresDate(std::optional<Date> date) { expiresDate_ = date; }
  bool isSessionOnly() const { return !expiresDate_; }
  bool isSecure() const { return secure_; }
  void setSecure(bool secure) { secure_ = secure; }
  bool isHTTPOnly() const { return httpOnly_; }
  void setHTTPOnly(bool httpOnly) { httpOnly_ = httpOnly; }
  // What the Set-Cookie field carried of this cookie, in bytes: its name and value and the Domain
  // and Path attributes that took effect, as sent (a default domain or path the server never sent
  // counts nothing). nullopt for a cookie made in code; changing its name, value, domain or path
  // makes it one.
  std::optional<size_t> sizeAsSent() const { return sizeAsSent_; }

  // Cookies are equal by what they hold, however they were made.
  friend bool operator==(const HTTPCookie& a, const HTTPCookie& b) {
    return a.name_ == b.name_ && a.value_ == b.value_ && a.domain_ == b.domain_ && a.path_ == b.path_ &&
           a.expiresDate_ == b.expiresDate_ && a.secure_ == b.secure_ && a.httpOnly_ == b.httpOnly_;
  }

 private:
  std::string name_;
  std::string value_;
  std::string domain_;
  std::string path_;
  std::optional<Date> expiresDate_;
  bool secure_ = false;
  bool httpOnly_ = false;
  std::optional<size_t> sizeAsSent_;
};

// Seconds since 1970 of an HTTP date as cookies write them ("Wed, 09 Jun 2021 10:18:14 GMT", the
// dashed and the asctime forms too), read leniently; nullopt when it names no valid moment.
std::optional<double> parseCookieDate(std::string_view text);

}  // namespace ns

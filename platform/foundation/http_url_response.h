// ns::HTTPURLResponse: the status line and header fields of one HTTP reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/url_request.h"

namespace ns {

// What a server answered, before its body: URL, status, header fields. Repeated fields are
// combined into one, values joined by ", " (Set-Cookie included; the cookie parser splits them
// again). A value type, safe to copy between threads.
class HTTPURLResponse {
 public:
  static constexpr int64_t kUnknownLength = -1;

  HTTPURLResponse(URL url, int statusCode, HTTPHeaderFields headers)
      : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

  const URL& url() const { return url_; }
  int statusCode() const { return statusCode_; }
  const HTTPHeaderFields& allHeaderFields() const { return headers_; }
  // Case-insensitive lookup.
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const { return headers_.value(field); }

  // The Content-Length, or kUnknownLength when absent or not a number.
  int64_t expectedContentLength() const;
  // The media type of Content-Type in lower case ("text/html"); empty when there is none.
  std::string MIMEType() const;
  // The charset parameter of Content-Type in lower case, without quotes; nullopt when absent.
  std::optional<std::string> textEncodingName() const;

 private:
  URL url_;
  int statusCode_;
  HTTPHeaderFields headers_;
};

}  // namespace ns

// Set-Cookie fields from servers: parsing must never crash, and every cookie it yields must
// belong to the host that set it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/http_cookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const ns::URL url = *ns::URL::URLWithString("http://www.example.com/a/b");
  ns::HTTPHeaderFields headers;
  headers.set("Set-Cookie", std::string(text));
  for (const auto& cookie : ns::HTTPCookie::cookiesWithResponseHeaderFields(headers, url)) {
    if (cookie.name().empty()) std::abort();
    const std::string& d = cookie.domain();
    if (d != "www.example.com" && d != ".www.example.com" && d != ".example.com") std::abort();
  }
  (void)ns::parseCookieDate(text);
  return 0;
}

// Requests reaching the operator's server in any content type and with any boundary, not only the
// multipart form its own clients send. The first byte picks the path and the method, the text up
// to the first newline is the Content-Type, the rest the body (or the query of a GET). Nothing may
// crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/operator_serving.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr const char* kPaths[] = {"/", "/api_storage.php", "/login.do", "/regist.do", "/contact/upload.do",
                                           "/at.do", "/onekeyshare.do", "/newestversion.do", "/code.do", "/islegalcode.do", "/logout.do"};
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t newline = std::min(rest.find('\n'), rest.size());
  qmop::HTTPRequest request;
  request.method = data[0] & 0x80 ? "GET" : "POST";
  request.path = kPaths[(data[0] & 0x7f) % (sizeof kPaths / sizeof kPaths[0])];
  request.headers = {{"Content-Type", std::string(rest.substr(0, newline))}};
  const std::string_view body = newline < rest.size() ? rest.substr(newline + 1) : std::string_view();
  if (request.method == "GET") {
    request.query = std::string(body);
  } else {
    request.body = std::string(body);
  }
  qmfuzz::serveTwice(request);
  return 0;
}

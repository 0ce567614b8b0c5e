// Requests reaching the operator's server come from a client over the network: envelopes, form
// posts and multipart uploads must be answered or refused, never crash it. The first byte picks
// the path; the rest is the body.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/operator_serving.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr const char* kPaths[] = {"/", "/api_storage.php", "/login.do", "/regist.do", "/contact/upload.do",
                                           "/at.do", "/onekeyshare.do", "/newestversion.do"};
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  qmop::HTTPRequest request;
  request.method = data[0] & 0x80 ? "GET" : "POST";
  request.path = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
  request.headers = {{"Content-Type", "multipart/form-data; boundary=B"}};
  if (request.method == "GET") {
    request.query = std::string(rest);
  } else {
    request.body = std::string(rest);
  }
  qmfuzz::serveTwice(request);
  return 0;
}

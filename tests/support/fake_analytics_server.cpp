/*
 * Sets the fake analytics collector's default replies and decodes what it received. received()
 * picks the requests to one path from the loopback server's log and pulls out their unescaped
 * content= form field. When the body is not yet a form, it first inflates a deflate body with
 * zlibInflate.
 */
#include "tests/support/fake_analytics_server.h"

#include <zlib.h>

#include "platform/foundation/url.h"

namespace qmtest {

FakeAnalyticsServer::FakeAnalyticsServer() {
  setLogReply("{\"success\": \"ok\"}");
  setUpdateReply("{\"update\": \"NO\"}");
  setConfigReply("{}");
}

std::string FakeAnalyticsServer::refusedBaseURL() {
  return "http://127.0.0.1:" + std::to_string(qmtest::refusedPort());
}

std::vector<FakeAnalyticsServer::Received> FakeAnalyticsServer::received(const std::string& path) const {
  std::vector<Received> found;
  for (auto& request : server_.requests()) {
    if (request.path != path) continue;
    Received r{request, std::nullopt};
    std::optional<std::string> form = request.body;
    // The HTTP library inflates a deflate body it can read before the route sees it; one it could not
    // would fail here.
    if (request.header("Content-encoding") == std::optional<std::string>("deflate") && form->rfind("content=", 0) != 0) {
      form = zlibInflate(request.body);
    }
    // substr(8) drops the eight characters of the content= prefix.
    if (form && form->rfind("content=", 0) == 0) r.content = ns::replacingPercentEscapes(form->substr(8));
    found.push_back(std::move(r));
  }
  return found;
}

std::optional<std::string> zlibInflate(const std::string& stream) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace qmtest

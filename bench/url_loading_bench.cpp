// URL loading against libcurl alone: the same GET of the same body from the same loopback server,
// once through the platform's synchronous load (its request and reply objects, the transfer loop
// the calling thread drives, the collected body) and once through a plain curl easy handle that
// is reused as a program would reuse it. The ratio is what the layers above libcurl cost a request:
// BM_URLLoadingRatio makes both loads in every iteration and reports "ours/ref" (a shared machine
// slows separate runs unevenly; read that ratio first).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "bench/side_by_side.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "tests/support/loopback_server.h"

namespace {

qmtest::LoopbackServer& server() {
  static qmtest::LoopbackServer* s = [] {
    auto* created = new qmtest::LoopbackServer();
    for (size_t size : {size_t{256}, size_t{4} << 10, size_t{64} << 10, size_t{1} << 20})
      created->reply("GET", "/body/" + std::to_string(size), qmtest::LoopbackReply::text(std::string(size, 'x')));
    return created;
  }();
  return *s;
}

std::string bodyURL(const benchmark::State& state) { return server().url("/body/" + std::to_string(state.range(0))); }

// One GET through the platform's synchronous load.
bool loadThroughConnection(const std::string& url, size_t size) {
  ns::URLRequest request(*ns::URL::URLWithString(url));
  ns::ErrorPtr error;
  auto body = ns::URLConnection::sendSynchronousRequest(request, nullptr, &error);
  benchmark::DoNotOptimize(body);
  return body && body->size() == size;
}

size_t collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// A curl easy handle kept for every GET of one URL, its body buffer reused.
class ReusedCurl {
 public:
  explicit ReusedCurl(const std::string& url) : easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ReusedCurl(const ReusedCurl&) = delete;
  ReusedCurl& operator=(const ReusedCurl&) = delete;
  ~ReusedCurl() { curl_easy_cleanup(easy_); }
  bool load(size_t size) {
    body_.clear();
    const bool ok = curl_easy_perform(easy_) == CURLE_OK && body_.size() == size;
    benchmark::DoNotOptimize(body_);
    return ok;
  }

 private:
  CURL* easy_;
  std::string body_;
};

void BM_URLConnectionGet(benchmark::State& state) {
  const std::string url = bodyURL(state);
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    if (!loadThroughConnection(url, size)) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CurlGet(benchmark::State& state) {
  ReusedCurl curl(bodyURL(state));
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    if (!curl.load(size)) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_URLLoadingRatio(benchmark::State& state) {
  const std::string url = bodyURL(state);
  ReusedCurl curl(url);
  const auto size = static_cast<size_t>(state.range(0));
  bool ok = true;
  sideBySide(
      state, [&] { ok = loadThroughConnection(url, size) && ok; }, [&] { ok = curl.load(size) && ok; });
  if (!ok) state.SkipWithError("load failed");
}

#define QM_BODY_SIZES ->Arg(256)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()
BENCHMARK(BM_URLConnectionGet) QM_BODY_SIZES;
BENCHMARK(BM_CurlGet) QM_BODY_SIZES;
BENCHMARK(BM_URLLoadingRatio) QM_BODY_SIZES;

}  // namespace
BENCHMARK_MAIN();

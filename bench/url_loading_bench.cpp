// URL loading against libcurl alone: the same GET of the same body from the same loopback server,
// once through the platform's synchronous load (its request and reply objects, the transfer loop
// the calling thread drives, the collected body) and once through a plain curl easy handle that
// is reused as a program would reuse it. The ratio is what the layers above libcurl cost a request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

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

void BM_URLConnectionGet(benchmark::State& state) {
  const std::string url = bodyURL(state);
  for (auto _ : state) {
    ns::URLRequest request(*ns::URL::URLWithString(url));
    ns::ErrorPtr error;
    auto body = ns::URLConnection::sendSynchronousRequest(request, nullptr, &error);
    if (!body || body->size() != static_cast<size_t>(state.range(0))) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

size_t collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

void BM_CurlGet(benchmark::State& state) {
  const std::string url = bodyURL(state);
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK || body.size() != static_cast<size_t>(state.range(0)))
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(body);
  }
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

#define QM_BODY_SIZES ->Arg(256)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()
BENCHMARK(BM_URLConnectionGet) QM_BODY_SIZES;
BENCHMARK(BM_CurlGet) QM_BODY_SIZES;

}  // namespace
BENCHMARK_MAIN();

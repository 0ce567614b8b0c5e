// The cookie jar as it fills: storing one cookie and finding the cookies of one request, with 300
// and 3,000 cookies stored (thirty a domain), and storing into a full jar, where every cookie
// stored evicts the least recently used. Each should cost about the same whatever the jar holds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/http_cookie_storage.h"

namespace {

constexpr int kPerDomain = 30;

ns::HTTPCookie cookie(int64_t i, const std::string& prefix = "d") {
  ns::HTTPCookie made("c" + std::to_string(i % kPerDomain), "v" + std::to_string(i),
                      "." + prefix + std::to_string(i / kPerDomain) + ".example.com", "/");
  made.setExpiresDate(ns::Date{ns::Clock::nowSeconds() + 86400.0 * 30});
  return made;
}

void fill(ns::HTTPCookieStorage& jar, int64_t count) {
  for (int64_t i = 0; i < count; ++i) jar.setCookies({cookie(i)});
}

// Stores again a cookie that is there: the jar's size does not change.
void BM_StoreCookie(benchmark::State& state) {
  ns::HTTPCookieStorage jar;
  fill(jar, state.range(0));
  int64_t i = 0;
  for (auto _ : state) jar.setCookies({cookie(i++ % state.range(0))});
}
BENCHMARK(BM_StoreCookie)->Arg(300)->Arg(3000);

// New cookies into a jar at its bound: each one evicts another.
void BM_StoreCookieEvicting(benchmark::State& state) {
  ns::HTTPCookieStorage jar;
  fill(jar, ns::HTTPCookieStorage::kMaximumCookies);
  int64_t i = 0;
  for (auto _ : state) jar.setCookies({cookie(i++, "new")});
}
BENCHMARK(BM_StoreCookieEvicting);

// The cookies of a request to one of the domains: thirty of them.
void BM_CookiesForURL(benchmark::State& state) {
  ns::HTTPCookieStorage jar;
  fill(jar, state.range(0));
  const ns::URL url = *ns::URL::URLWithString("https://www.d3.example.com/list?page=2");
  for (auto _ : state) benchmark::DoNotOptimize(jar.cookiesForURL(url));
}
BENCHMARK(BM_CookiesForURL)->Arg(300)->Arg(3000);

}  // namespace

BENCHMARK_MAIN();

// What the system hashes, encodes and encrypts often: store keys (MD5 on every access), Base64 of
// payloads, and one RSA block per uploaded contact field.
#include <benchmark/benchmark.h>

#include "src/util/base64.h"
#include "src/util/built_in_certificate.h"
#include "src/util/grv_string.h"
#include "src/util/rsa_kit.h"

static void BM_MD5OfStoreKey(benchmark::State& state) {
  const std::string key = "QMFetch_secretList_friends_page_1";
  for (auto _ : state) benchmark::DoNotOptimize(GRVString::stringByMD5Hash(key));
}
BENCHMARK(BM_MD5OfStoreKey);

static void BM_Base64RoundTrip(benchmark::State& state) {
  const ns::Data data(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    auto text = Base64::base64EncodedStringWithWrapWidth(data, 76);
    benchmark::DoNotOptimize(Base64::dataWithBase64EncodedString(*text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(256)->Arg(64 << 10);

static void BM_RSAEncryptPhoneWithFreshKit(benchmark::State& state) {
  // The contact upload builds a new kit for every field.
  for (auto _ : state) {
    auto kit = RSAKit::initWithData(QMBuiltIn::certificate());
    benchmark::DoNotOptimize(kit->encryptWithString("13800138000"));
  }
}
BENCHMARK(BM_RSAEncryptPhoneWithFreshKit);

BENCHMARK_MAIN();

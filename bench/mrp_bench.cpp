// Encoding and decoding of a 20-secret feed page, the reply the feeds ask for most, beside a plain
// copy of the same bytes. Time per iteration is the cost of one message; bytes/s the throughput.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/quiet_log.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"

namespace {

void BM_EncodeSecretList(benchmark::State& state) {
  QuietLog quiet;
  auto page = makeSamplePage(20);
  size_t size = 0;
  for (auto _ : state) {
    std::optional<ns::Data> bytes = page->toData();
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
    quiet.tick();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeSecretList);

void BM_DecodeSecretList(benchmark::State& state) {
  QuietLog quiet;
  const ns::Data bytes = makeSamplePage(20)->toData().value();
  for (auto _ : state) {
    ZARNSecretListRsp page;
    bool ok = page.fromData(bytes);
    benchmark::DoNotOptimize(ok);
    quiet.tick();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSecretList);

void BM_MemcpySecretList(benchmark::State& state) {
  QuietLog quiet;
  const ns::Data bytes = makeSamplePage(20)->toData().value();
  ns::Data target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpySecretList);

}  // namespace

BENCHMARK_MAIN();

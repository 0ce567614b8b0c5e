// Encoding and decoding of feed pages (20 secrets, the reply the feeds ask for most, then 200 and
// 2,000), beside a plain copy of the same bytes. Time per iteration is the cost of one message;
// bytes/s the throughput. Each decode also reports "peak_bytes", the most heap held while one
// page decodes, and "held_bytes", what the decoded page keeps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "bench/heap_meter.h"
#include "bench/quiet_log.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"

namespace {

const ns::Data& pageBytes(int secrets) {
  static std::map<int, ns::Data> pages;
  auto [it, made] = pages.try_emplace(secrets);
  if (made) it->second = makeSamplePage(secrets)->toData().value();
  return it->second;
}

void BM_EncodeSecretList(benchmark::State& state) {
  QuietLog quiet;
  auto page = makeSamplePage(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_EncodeSecretList)->Arg(20)->Arg(200)->Arg(2000);

void BM_DecodeSecretList(benchmark::State& state) {
  QuietLog quiet;
  const ns::Data& bytes = pageBytes(static_cast<int>(state.range(0)));
  const HeapUse use = measureHeap([&] {
    auto page = std::make_shared<ZARNSecretListRsp>();
    if (!page->fromData(bytes)) page.reset();
    return page;
  });
  for (auto _ : state) {
    ZARNSecretListRsp page;
    bool ok = page.fromData(bytes);
    benchmark::DoNotOptimize(ok);
    quiet.tick();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["peak_bytes"] = static_cast<double>(use.peak);
  state.counters["held_bytes"] = static_cast<double>(use.held);
}
BENCHMARK(BM_DecodeSecretList)->Arg(20)->Arg(200)->Arg(2000);

void BM_MemcpySecretList(benchmark::State& state) {
  const ns::Data& bytes = pageBytes(static_cast<int>(state.range(0)));
  ns::Data target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpySecretList)->Arg(20)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();

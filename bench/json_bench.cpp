// JSON codec throughput on a 1 MB document shaped like the operator's form-API replies (a page of
// feed entries with Chinese text, escapes, URLs, 64-bit ids, counts, scores and nested comments),
// side by side with nlohmann-json, a common C++ JSON library used here only as a yardstick.
//
// How to read it:
//   BM_Decode/<lib> and BM_Encode/<lib> are the plain timings; compare their bytes_per_second.
//   BM_DecodeRatio and BM_EncodeRatio run both libraries on the same document in every iteration
//   and report the counter "ours/ref": our time divided by the reference library's time, so below
//   1 means this codec is faster and 2 means it takes twice as long. Build without sanitizers
//   (-DQM_SANITIZE=OFF, Release) before reading the numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "src/json/json_codec.h"

namespace {

// Deterministic, about 1 MB.
const std::string& replyDocument() {
  static const std::string text = [] {
    ns::Array list;
    uint64_t seed = 12345;
    auto next = [&] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return seed >> 33;
    };
    const char* phrases[] = {"今天下雨了，心情有点低落", "有没有人和我一样\"熬夜\"到三点？", "秘密：我其实很喜欢他/她",
                             "Just moved to a new city\nfeeling lonely", "工作好累 \\ 想辞职 😀"};
    size_t bytes = 0;
    for (int i = 0; bytes < 1000000; ++i) {
      ns::Array comments;
      for (uint64_t c = 0, n = next() % 4; c < n; ++c) {
        comments.push_back(ns::Dictionary{{"cid", static_cast<int64_t>(next())},
                                          {"content", phrases[next() % 5]},
                                          {"time", static_cast<int64_t>(1400000000 + next() % 10000000)}});
      }
      ns::Dictionary item{{"secretId", static_cast<int64_t>(9000000000000000000ll + i)},
                          {"content", phrases[next() % 5]},
                          {"imageUrl", "http://img.example.invalid/secret/" + std::to_string(next()) + ".jpg"},
                          {"likeCount", static_cast<int64_t>(next() % 5000)},
                          {"commentCount", static_cast<int64_t>(comments.size())},
                          {"liked", next() % 2 == 0},
                          {"score", static_cast<double>(next() % 100000) / 997.0},
                          {"location", next() % 3 == 0 ? ns::Value::null() : ns::Value("北京 海淀")},
                          {"comments", std::move(comments)}};
      bytes += 420;
      list.push_back(std::move(item));
    }
    ns::Value reply(ns::Dictionary{{"code", 0}, {"msg", "ok"}, {"data", ns::Dictionary{{"list", std::move(list)},
                                                                                         {"hasMore", true}}}});
    ns::ErrorPtr error;
    return *jc::serialize(reply, 0, JCEncodeOption::AsString, {}, &error);
  }();
  return text;
}

using Clock = std::chrono::steady_clock;

void BM_Decode_ours(benchmark::State& state) {
  const std::string& text = replyDocument();
  for (auto _ : state) benchmark::DoNotOptimize(jc::parse(text, 0, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Decode_nlohmann(benchmark::State& state) {
  const std::string& text = replyDocument();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Encode_ours(benchmark::State& state) {
  const std::string& text = replyDocument();
  ns::Value value = jc::parse(text, 0, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(jc::serialize(value, 0, JCEncodeOption::AsString, {}, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Encode_nlohmann(benchmark::State& state) {
  const std::string& text = replyDocument();
  nlohmann::json value = nlohmann::json::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(value.dump());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Times both sides of one operation in every iteration and reports ours / reference.
template <typename Ours, typename Reference>
void ratio(benchmark::State& state, Ours ours, Reference reference) {
  double oursSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours/ref"] = oursSeconds / referenceSeconds;
}

void BM_DecodeRatio(benchmark::State& state) {
  const std::string& text = replyDocument();
  ratio(
      state, [&] { benchmark::DoNotOptimize(jc::parse(text, 0, nullptr)); },
      [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}

void BM_EncodeRatio(benchmark::State& state) {
  const std::string& text = replyDocument();
  ns::Value ours = jc::parse(text, 0, nullptr);
  nlohmann::json reference = nlohmann::json::parse(text);
  ratio(
      state, [&] { benchmark::DoNotOptimize(jc::serialize(ours, 0, JCEncodeOption::AsString, {}, nullptr)); },
      [&] { benchmark::DoNotOptimize(reference.dump()); });
}

}  // namespace

BENCHMARK(BM_Decode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRatio)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// JSON codec throughput and tree size on documents shaped like the operator's form-API replies (a
// page of feed entries with Chinese text, escapes, URLs, 64-bit ids, counts, scores and nested
// comments): a 4 KB reply and a 1 MB document, side by side with RapidJSON and nlohmann-json,
// two common C++ JSON libraries used here only as yardsticks.
//
// How to read it (build without sanitizers, Release):
//   BM_Decode/<lib>/<doc> and BM_Encode/<lib>/<doc> are the plain timings; compare their
//   bytes_per_second. Each decode also reports "tree_bytes", the heap its parsed tree holds, and
//   "tree/doc", that divided by the document's size.
//   BM_DecodeRatio and BM_EncodeRatio run ours and one reference on the same document in every
//   iteration and report "ours/ref": our time divided by the reference's, so below 1 means this
//   codec is faster and 2 means it takes twice as long. Each side there also pays for heap work
//   the other left behind (the chunks of a freed tree are merged by the next large allocation),
//   so the plain timings are the ones to read first.
//   After the runs, a summary sets the decode figures against their goals (our throughput at least
//   0.6 of RapidJSON's both ways, the tree under three times the document). On a busy machine, run
//   it pinned to one core with repetitions in random order and read the medians:
//     taskset -c 7 json_bench --benchmark_filter=Decode --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one command line)
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/heap_meter.h"
#include "bench/side_by_side.h"
#include "src/json/json_codec.h"

namespace {

// Deterministic, about `bytes` long.
std::string makeReply(size_t bytes) {
  ns::Array list;
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  const char* phrases[] = {"今天下雨了，心情有点低落", "有没有人和我一样\"熬夜\"到三点？", "秘密：我其实很喜欢他/她",
                           "Just moved to a new city\nfeeling lonely", "工作好累 \\ 想辞职 😀"};
  size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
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
    size += jc::serialize(item, 0, JCEncodeOption::AsString, {}, nullptr)->size() + 1;
    list.push_back(std::move(item));
  }
  ns::Value reply(ns::Dictionary{
      {"code", 0}, {"msg", "ok"}, {"data", ns::Dictionary{{"list", std::move(list)}, {"hasMore", true}}}});
  std::string text = *jc::serialize(reply, 0, JCEncodeOption::AsString, {}, nullptr);
  return text;
}

enum Document { kReply4K, kDocument1M };

const std::string& document(Document which) {
  static const std::string reply = makeReply(4096);
  static const std::string large = makeReply(1000000);
  return which == kReply4K ? reply : large;
}

// RapidJSON's allocators, counted by the heap meter.
struct MeteredAllocator {
  [[maybe_unused]] static constexpr bool kNeedFree = true;
  void* Malloc(size_t size) { return size ? heapMeterAllocate(size) : nullptr; }
  void* Realloc(void* block, size_t, size_t size) { return heapMeterReallocate(block, size); }
  static void Free(void* block) { heapMeterFree(block); }
};
using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<MeteredAllocator>, MeteredAllocator>;

struct Ours {
  static ns::Value decode(const std::string& text) { return jc::parse(text, 0, nullptr); }
  static std::string encode(const ns::Value& tree) {
    return *jc::serialize(tree, 0, JCEncodeOption::AsString, {}, nullptr);
  }
};

struct Rapid {
  static std::unique_ptr<RapidDocument> decode(const std::string& text) {
    auto tree = std::make_unique<RapidDocument>();
    tree->Parse(text.data(), text.size());
    return tree;
  }
  static std::string encode(const std::unique_ptr<RapidDocument>& tree) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    tree->Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
  }
};

struct Nlohmann {
  static nlohmann::json decode(const std::string& text) { return nlohmann::json::parse(text); }
  static std::string encode(const nlohmann::json& tree) { return tree.dump(); }
};

template <typename Lib>
void BM_Decode(benchmark::State& state, Document which) {
  const std::string& text = document(which);
  const HeapUse use = measureHeap([&] { return Lib::decode(text); });
  for (auto _ : state) benchmark::DoNotOptimize(Lib::decode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_bytes"] = static_cast<double>(text.size());
  state.counters["tree_bytes"] = static_cast<double>(use.held);
  state.counters["tree/doc"] = static_cast<double>(use.held) / static_cast<double>(text.size());
}

template <typename Lib>
void BM_Encode(benchmark::State& state, Document which) {
  const std::string& text = document(which);
  const auto tree = Lib::decode(text);
  for (auto _ : state) benchmark::DoNotOptimize(Lib::encode(tree));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

template <typename Reference>
void BM_DecodeRatio(benchmark::State& state, Document which) {
  const std::string& text = document(which);
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(Ours::decode(text)); },
      [&] { benchmark::DoNotOptimize(Reference::decode(text)); });
}

template <typename Reference>
void BM_EncodeRatio(benchmark::State& state, Document which) {
  const std::string& text = document(which);
  const auto ours = Ours::decode(text);
  const auto reference = Reference::decode(text);
  sideBySide(
      state, [&] { benchmark::DoNotOptimize(Ours::encode(ours)); },
      [&] { benchmark::DoNotOptimize(Reference::encode(reference)); });
}

template <typename Step>
void registerBoth(const char* name, Step step) {
  benchmark::RegisterBenchmark((std::string(name) + "/4K").c_str(), step, kReply4K)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((std::string(name) + "/1M").c_str(), step, kDocument1M)
      ->Unit(benchmark::kMillisecond);
}

// The console report, then the decode figures set against their goals: our throughput as a share
// of RapidJSON's, from the plain timings ("on its own": CPU time per decode, medians over the
// repetitions) and from the side-by-side runs ("interleaved": the inverse of "ours/ref"), and the
// tree's size over the document's.
class DecodeSummary : public benchmark::ConsoleReporter {
 public:
  DecodeSummary() : benchmark::ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = measure(run);
      } else {
        samples_[name].push_back(measure(run));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool printed = false;
    for (const char* doc : {"4K", "1M"}) {
      const std::string suffix = std::string("/") + doc;
      const Measure* ours = find("BM_Decode/ours" + suffix);
      const Measure* rapid = find("BM_Decode/rapidjson" + suffix);
      const Measure* ratio = find("BM_DecodeRatio/rapidjson" + suffix);
      if (!ours && !ratio) continue;
      if (!printed) {
        std::printf("\nJSON decode, our throughput as a share of RapidJSON's (goal >= 0.6), tree/doc (goal < 3):\n");
      }
      printed = true;
      std::printf("  %s:", doc);
      if (ours && rapid) std::printf("  on its own %.2f", rapid->cpuTime / ours->cpuTime);
      if (ratio && ratio->oursOverRef > 0) std::printf("  interleaved %.2f", 1 / ratio->oursOverRef);
      if (ours && ours->treeOverDoc > 0) std::printf("  tree/doc %.2f", ours->treeOverDoc);
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  struct Measure {
    double cpuTime = 0;
    double oursOverRef = 0;
    double treeOverDoc = 0;
  };

  static Measure measure(const Run& run) {
    Measure m;
    m.cpuTime = run.GetAdjustedCPUTime();
    if (auto it = run.counters.find("ours/ref"); it != run.counters.end()) m.oursOverRef = it->second;
    if (auto it = run.counters.find("tree/doc"); it != run.counters.end()) m.treeOverDoc = it->second;
    return m;
  }

  // The median aggregate when the run had repetitions, else the median of the runs seen.
  const Measure* find(const std::string& name) {
    if (auto it = medians_.find(name); it != medians_.end()) return &it->second;
    auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return nullptr;
    std::vector<Measure> runs = it->second;
    auto median = [&](double Measure::*field) {
      std::vector<double> values;
      for (const Measure& m : runs) values.push_back(m.*field);
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
    };
    Measure& m = medians_[name];
    m.cpuTime = median(&Measure::cpuTime);
    m.oursOverRef = median(&Measure::oursOverRef);
    m.treeOverDoc = median(&Measure::treeOverDoc);
    return &m;
  }

  std::map<std::string, Measure> medians_;
  std::map<std::string, std::vector<Measure>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
  registerBoth("BM_Decode/ours", BM_Decode<Ours>);
  registerBoth("BM_Decode/rapidjson", BM_Decode<Rapid>);
  registerBoth("BM_Decode/nlohmann", BM_Decode<Nlohmann>);
  registerBoth("BM_Encode/ours", BM_Encode<Ours>);
  registerBoth("BM_Encode/rapidjson", BM_Encode<Rapid>);
  registerBoth("BM_Encode/nlohmann", BM_Encode<Nlohmann>);
  registerBoth("BM_DecodeRatio/rapidjson", BM_DecodeRatio<Rapid>);
  registerBoth("BM_DecodeRatio/nlohmann", BM_DecodeRatio<Nlohmann>);
  registerBoth("BM_EncodeRatio/rapidjson", BM_EncodeRatio<Rapid>);
  registerBoth("BM_EncodeRatio/nlohmann", BM_EncodeRatio<Nlohmann>);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Another output format asked for: that format alone, without the summary.
  bool console = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console") console = false;
  }
  if (console) {
    DecodeSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}

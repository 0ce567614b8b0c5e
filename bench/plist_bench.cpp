// Keyed archives and property lists as the store and the exchanges use them: a cached feed page
// of archived models, and a flat exchange record as a binary list.
#include <benchmark/benchmark.h>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/property_list.h"

namespace {

// Shaped like a feed row: a few texts, integers and flags.
class Row : public ns::Object {
  NS_DECLARE_CLASS(Row)
 public:
  // Writes eleven keys, three of them objects holding strings. The integers and flags are fixed
  // values, so rows differ only in their id and what is derived from it.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeInt64(id, "secretID");
    // Derived from the id, so the row with id 1000 stores 7000 here.
    coder.encodeInt64(id * 7, "userID");
    coder.encodeInt32(3, "colorID");
    coder.encodeObject(url, "pictureURL");
    coder.encodeObject(content, "content");
    coder.encodeInt32(1, "type");
    coder.encodeObject(city, "localCity");
    coder.encodeInt32(12, "commentCount");
    coder.encodeInt32(40, "favorCount");
    coder.encodeBool(true, "isFavor");
    coder.encodeBool(false, "isRead");
  }
  // Restores only four of the eleven keys: the id, the picture URL, the content and the city.
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    id = coder.decodeInt64ForKey("secretID");
    url = coder.decodeObjectForKey("pictureURL").stringValue();
    content = coder.decodeObjectForKey("content").stringValue();
    city = coder.decodeObjectForKey("localCity").stringValue();
    return true;
  }
  int64_t id = 0;
  std::string url = "http://img.invalid/p/1234567890.jpg";
  std::string content = "今天终于把想说的话说出来了，感觉轻松了很多。希望明天会更好。";
  std::string city = "北京";
};

NS_DEFINE_CODABLE_CLASS(Row, ns::Object)

ns::Value page() {
  ns::Array rows;
  // Forty-two rows with ids 1000 to 1041, held in one array that is archived as the root object.
  for (int i = 0; i < 42; ++i) {
    auto r = std::make_shared<Row>();
    r->id = 1000 + i;
    rows.push_back(r);
  }
  return rows;
}

void BM_ArchiveFeedPage(benchmark::State& state) {
  ns::Value rows = page();
  for (auto _ : state) benchmark::DoNotOptimize(ns::KeyedArchiver::archivedDataWithRootObject(rows));
}
BENCHMARK(BM_ArchiveFeedPage);

void BM_UnarchiveFeedPage(benchmark::State& state) {
  // The archive is made once, outside the loop, so only unarchiving is timed, and bytes/s counts
  // the archive's size once per iteration.
  ns::Data data = *ns::KeyedArchiver::archivedDataWithRootObject(page());
  for (auto _ : state) benchmark::DoNotOptimize(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_UnarchiveFeedPage);

ns::Value record() {
  // Eight short strings and a 16 KiB block of 0x5A bytes, which makes up most of the record's
  // size.
  return ns::Dictionary{{"command", "1010"},          {"returnFromApp", "0"}, {"result", "1"},
                        {"sdkver", "1.4.2.1"},        {"scene", "0"},         {"title", "分享一个秘密"},
                        {"description", "来自朋友的朋友"}, {"objectType", "5"},
                        {"thumbData", ns::Data(16 * 1024, 0x5A)}};
}

void BM_BinaryListRoundTrip(benchmark::State& state) {
  ns::Value r = record();
  for (auto _ : state) {
    // Each iteration writes the record and reads it back, so the time is a full round trip.
    auto data = ns::PropertyListSerialization::dataWithPropertyList(r, ns::PropertyListFormat::Binary);
    benchmark::DoNotOptimize(ns::PropertyListSerialization::propertyListWithData(*data));
  }
}
BENCHMARK(BM_BinaryListRoundTrip);

void BM_XmlListRoundTrip(benchmark::State& state) {
  ns::Value r = record();
  for (auto _ : state) {
    // The same record as XML, where the data block is written as Base64 text rather than raw
    // bytes.
    auto data = ns::PropertyListSerialization::dataWithPropertyList(r, ns::PropertyListFormat::XML);
    benchmark::DoNotOptimize(ns::PropertyListSerialization::propertyListWithData(*data));
  }
}
BENCHMARK(BM_XmlListRoundTrip);

}  // namespace

BENCHMARK_MAIN();

// One feed call as the service client makes it: the request envelope built and encoded, and the
// reply envelope decoded down to the application models, for a page of 20 secrets (what the feeds
// ask for) and for 200 and 2,000; bytes/s is the reply's size over the time to reach the models
// (Google Benchmark's M/s is 2^20 bytes a second).
#include <benchmark/benchmark.h>

#include "bench/quiet_log.h"
#include "src/api/api.h"
#include "src/bean/qm_secret_info.h"
#include "src/mrpkit/mrp_packet.h"

namespace {

std::shared_ptr<ZARNSecretListReq> feedRequest() {
  auto user = std::make_shared<ZARNUserId>();
  user->setTbe_sUA("ios&110&store");
  user->setTbe_lUId(1234567);
  user->setTbe_sToken("6f1ed002ab5595859014ebf0951522d9");
  auto range = std::make_shared<ZARNIdRange>();
  range->setTbe_lBeginId(-1);
  auto request = std::make_shared<ZARNSecretListReq>();
  request->setTbe_tUserId(user);
  request->setTbe_tRange(range);
  request->setTbe_iCount(20);
  request->setTbe_iType(1);
  request->setTbe_sCoord("39.904200,116.407400");
  return request;
}

ns::Data feedReply(int count) {
  std::vector<std::shared_ptr<ZARNSecretInfo>> secrets;
  for (int i = 0; i < count; ++i) {
    auto s = std::make_shared<ZARNSecretInfo>();
    s->setTbe_lSId(8123456789LL - i);
    s->setTbe_lUId(100000 + i * 37);
    s->setTbe_iColorId(i % 15 + 1);
    s->setTbe_sContent("今天在公司楼下遇到了初恋，她还是和以前一样笑起来有两个酒窝。" + std::to_string(i));
    s->setTbe_iType(i % 4);
    s->setTbe_sLocal("北京");
    s->setTbe_iFavorNum(i * 13);
    s->setTbe_iCmtNum(i * 7);
    secrets.push_back(std::move(s));
  }
  auto rsp = std::make_shared<ZARNSecretListRsp>();
  rsp->setTbe_lNextBeginId(8123456769LL);
  rsp->setTbe_vSecrets(std::move(secrets));
  MrpPacket reply("zarn", "getSecretList");
  reply.putObjectAttr("tRsp", rsp);
  return reply.toData().value();
}

void BM_EncodeFeedRequest(benchmark::State& state) {
  QuietLog quiet;
  auto request = feedRequest();
  for (auto _ : state) {
    auto packet = MrpPacket::packetWithServant("zarn", "getSecretList");
    packet->putObjectAttr("tReq", request);
    std::optional<ns::Data> bytes = packet->toData();
    benchmark::DoNotOptimize(bytes);
    quiet.tick();
  }
}
BENCHMARK(BM_EncodeFeedRequest);

// How far a reply is taken: the envelope alone, the wire structs, or the models the feeds show.
enum class Reach { Envelope, Wire, Models };

void decodeFeedReply(benchmark::State& state, Reach reach) {
  QuietLog quiet;
  const ns::Data bytes = feedReply(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MrpPacket packet;
    if (!packet.fromData(bytes) || !packet.isValid()) state.SkipWithError("reply does not decode");
    if (reach != Reach::Envelope) {
      auto rsp = packet.getObjectAttr<ZARNSecretListRsp>("tRsp");
      if (!rsp) state.SkipWithError("reply struct does not decode");
      if (reach == Reach::Models) {
        // As the service client hands a feed page to its caller.
        std::vector<std::shared_ptr<QMSecretInfo>> rows = QMSecretInfo::listFromWire(rsp->takeTbe_vSecrets());
        benchmark::DoNotOptimize(rows);
      }
      benchmark::DoNotOptimize(rsp);
    }
    benchmark::DoNotOptimize(packet);
    quiet.tick();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_DecodeFeedReplyToModels(benchmark::State& state) { decodeFeedReply(state, Reach::Models); }
BENCHMARK(BM_DecodeFeedReplyToModels)->Arg(20)->Arg(200)->Arg(2000);

// The parts of the figure above, where a change shows first.
void BM_DecodeFeedReplyEnvelope(benchmark::State& state) { decodeFeedReply(state, Reach::Envelope); }
BENCHMARK(BM_DecodeFeedReplyEnvelope)->Arg(20)->Arg(200)->Arg(2000);
void BM_DecodeFeedReplyToWire(benchmark::State& state) { decodeFeedReply(state, Reach::Wire); }
BENCHMARK(BM_DecodeFeedReplyToWire)->Arg(20)->Arg(200)->Arg(2000);

}  // namespace
BENCHMARK_MAIN();

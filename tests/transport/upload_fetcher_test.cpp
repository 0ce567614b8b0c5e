// The chunked, resumable upload against a loopback server that speaks the protocol.
#include <gtest/gtest.h>

#include <sstream>

#include "src/transport/grv_http_upload_fetcher.h"
#include "tests/transport/fetcher_support.h"
#include "tests/transport/resumable_upload_server.h"

namespace {

using fetchertest::FetcherTest;
using fetchertest::Report;
using qmtest::LoopbackReply;
using uploadtest::ResumableUploadServer;

// Repeats a to z, so a chunk sent from the wrong offset makes the held bytes differ from the
// source. For example, pattern(28) is the alphabet followed by "ab".
std::string pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// The fixture shares one fake server and records each location change as a string, with "nil" when
// the location is cleared.
class UploadFetcherTest : public FetcherTest {
 protected:
  std::shared_ptr<GRVHTTPUploadFetcher> upload(const std::string& bytes, uint32_t chunkSize,
                                               std::shared_ptr<GRVHTTPFetcherService> service = nullptr) {
    ns::URLRequest request(*ns::URL::URLWithString(fake_.uploadURL()));
    auto fetcher = GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString(bytes), "text/plain",
                                                                  chunkSize, service);
    fetcher->setLocationChangeBlock([this](const std::optional<ns::URL>& location) {
      locations_.push_back(location ? location->absoluteString() : "nil");
    });
    return fetcher;
  }

  ResumableUploadServer fake_;
  std::vector<std::string> locations_;
};

TEST_F(UploadFetcherTest, DataGoesOutInChunksWithTheRemainderRidingOnTheLast) {
  struct Case {
    size_t full;
    uint32_t chunk;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {10000, 8000, {"bytes 0-9999/10000"}},
      {20000, 8000, {"bytes 0-7999/20000", "bytes 8000-15999/20000", "bytes 16000-19999/20000"}},
      {10499, 8000, {"bytes 0-10498/10499"}},
      {10500, 8000, {"bytes 0-7999/10500", "bytes 8000-10499/10500"}},
      {100, 8000, {"bytes 0-99/100"}},
      {0, 8000, {"bytes */0"}},
  };
  // Each case gets its own server, so ranges and held bytes start empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    ResumableUploadServer fake;
    const std::string bytes = pattern(c.full);
    ns::URLRequest request(*ns::URL::URLWithString(fake.uploadURL()));
    request.setValue("uploader/1", "User-Agent");
    auto fetcher = GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString(bytes),
                                                                  "application/octet-stream", c.chunk, nullptr);
    auto report = fetch(*fetcher);
    EXPECT_EQ(report->count.load(), 1);
    EXPECT_EQ(report->body(), "stored " + std::to_string(c.full));
    EXPECT_EQ(report->error, nullptr);
    EXPECT_EQ(fake.ranges(), c.ranges);
    EXPECT_TRUE(fake.held() == bytes);
    // Once the upload is stored, the location is cleared.
    EXPECT_EQ(fetcher->locationURL(), std::nullopt) << "a finished upload has no location to resume";

    // The first request is a GET that announces the total length and type. Each PUT carries a
    // Content-Length matching its body, the upload's type as Content-Type, and the caller's
    // User-Agent.
    const auto requests = fake.server().requests();
    ASSERT_EQ(requests.size(), c.ranges.size() + 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("X-Upload-Content-Length"), std::to_string(c.full));
    EXPECT_EQ(requests[0].header("X-Upload-Content-Type"), "application/octet-stream");
    for (size_t i = 1; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].method, "PUT");
      EXPECT_EQ(requests[i].header("Content-Length"), std::to_string(requests[i].body.size()));
      EXPECT_EQ(requests[i].header("Content-Type"), "application/octet-stream");
      EXPECT_EQ(requests[i].header("User-Agent"), "uploader/1");
    }
  }
}

// The scripted 308 keeps `holdAfter` bytes of the first 16000-byte chunk. With "bytes=0-4095" the
// server holds 4096 bytes, so the rest starts at 4096. With no Range header, or one that cannot be
// parsed, the fetcher starts again from 0; holdAfter 0 empties the server so that resend follows.
TEST_F(UploadFetcherTest, ResumeIncompleteContinuesAfterTheRangeTheServerHolds) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    size_t holdAfter;
    std::string secondRange;
  };
  const Case cases[] = {
      {"range", {{"Range", "bytes=0-4095"}}, 4096, "bytes 4096-19999/20000"},
      {"no range", {}, 0, "bytes 0-15999/20000"},
      {"malformed range", {{"Range", "bytes=0-x"}}, 0, "bytes 0-15999/20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResumableUploadServer fake;
    LoopbackReply incomplete;
    incomplete.status = 308;
    incomplete.headers = c.headers;
    fake.script({incomplete, c.holdAfter});
    const std::string bytes = pattern(20000);
    ns::URLRequest request(*ns::URL::URLWithString(fake.uploadURL()));
    auto fetcher = GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString(bytes), "text/plain",
                                                                  16000, nullptr);
    auto report = fetch(*fetcher);
    EXPECT_EQ(report->count.load(), 1);
    EXPECT_EQ(report->body(), "stored 20000");
    const auto ranges = fake.ranges();
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "bytes 0-15999/20000");
    EXPECT_EQ(ranges[1], c.secondRange);
    EXPECT_TRUE(fake.held() == bytes);
  }
}

// Every PUT gets a 308 that never advances: it holds one byte, names a range past the end, or has
// no range for an empty upload. The waits double from the 1 s minimum until the next one, 64 s,
// would pass the 60 s maximum. The upload then fails with status 308.
TEST_F(UploadFetcherTest, A308ThatHoldsNothingNewBacksOffAndFailsAtTheRetryLimit) {
  struct Case {
    const char* name;
    size_t full;
    std::optional<std::string> range;
  };
  const Case cases[] = {
      {"always the first byte", 1000, "bytes=0-0"},
      {"a range past the end", 1000, "bytes=0-99999"},
      {"an empty upload without a range", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare server with fixed replies, so every PUT gets the same 308 however many times it is
    // retried.
    qmtest::LoopbackServer server;
    LoopbackReply started = LoopbackReply::text("");
    started.headers.push_back({"Location", server.url("/session")});
    server.reply("*", "/upload", started);
    LoopbackReply incomplete;
    incomplete.status = 308;
    if (c.range) incomplete.headers.push_back({"Range", *c.range});
    server.reply("PUT", "/session", incomplete);

    auto fetcher = GRVHTTPUploadFetcher::uploadFetcherWithRequest(
        ns::URLRequest(*ns::URL::URLWithString(server.url("/upload"))), ns::dataFromString(pattern(c.full)),
        "text/plain", 100000, nullptr);
    fetcher->setMinRetryInterval(1);
    fetcher->setMaxRetryInterval(60);
    fetchertest::NotificationLog notes;
    auto report = begin(*fetcher);
    // Waits of 1, 2, 4, 8, 16 and 32 s; the next, 64 s, would reach the cap.
    const double waits[] = {1, 2, 4, 8, 16, 32};
    for (size_t i = 0; i < std::size(waits); ++i) {
      ASSERT_TRUE(pumpUntil([&] {
        return notes.count(kGRVHTTPFetcherRetryDelayStartedNotification) > i || report->count.load() > 0;
      }));
      ASSERT_EQ(report->count.load(), 0) << "wait " << i;
      const size_t puts = server.requestCount();
      // Advancing to just short of each wait must send nothing; the extra 0.02 s then lets the
      // retry go.
      clock_->advance(waits[i] - 0.01);
      EXPECT_EQ(server.requestCount(), puts) << "wait " << i << " ended early";
      clock_->advance(0.02);
    }
    ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
    EXPECT_EQ(report->count.load(), 1);
    EXPECT_EQ(report->domain(), kGRVHTTPFetcherStatusDomain);
    EXPECT_EQ(report->code(), 308);
    // The first request, at most one PUT that moved, one answered at once, one after each wait.
    EXPECT_LE(server.requestCount(), 1 + 1 + 1 + std::size(waits) + 1);
    EXPECT_EQ(notes.count(kGRVHTTPFetcherRetryDelayStoppedNotification), std::size(waits));
  }
}

// Scripted reply i holds i bytes and reports range 0 to i-1, so each PUT moves one byte. The 20th
// PUT is unscripted, and the fake stores the last byte and answers 200.
TEST_F(UploadFetcherTest, AServerThatMovesOneByteAtATimeStillCompletes) {
  // Each PUT lands one byte more; never a stall, so never a wait.
  for (size_t i = 1; i < 20; ++i) {
    LoopbackReply incomplete;
    incomplete.status = 308;
    incomplete.headers = {{"Range", "bytes=0-" + std::to_string(i - 1)}};
    fake_.script({incomplete, i});
  }
  const std::string bytes = pattern(20);
  auto report = fetch(*upload(bytes, 100000));
  EXPECT_EQ(report->body(), "stored 20");
  EXPECT_EQ(fake_.ranges().size(), 20u);
  EXPECT_TRUE(fake_.held() == bytes);
}

// A 308 carrying a Location sends the next chunk to that URL, with its query, rather than treating
// it as a redirect. The Range "0-999" makes the next chunk start at 1000. The location block sees
// the start URL, the moved URL, and then "nil" when done.
TEST_F(UploadFetcherTest, ResumeIncompleteWithANewLocationIsNotFollowedAsARedirect) {
  LoopbackReply incomplete;
  incomplete.status = 308;
  incomplete.headers = {{"Range", "bytes=0-999"}, {"Location", fake_.sessionURL() + "?moved=1"}};
  fake_.script({incomplete, 1000});
  auto fetcher = upload(pattern(3000), 2000);
  auto report = fetch(*fetcher);
  EXPECT_EQ(report->body(), "stored 3000");
  const auto requests = fake_.server().requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].header("Content-Range"), "bytes 0-2999/3000");
  EXPECT_EQ(requests[2].header("Content-Range"), "bytes 1000-2999/3000");
  EXPECT_EQ(requests[2].query, "moved=1");
  EXPECT_EQ(locations_, (std::vector<std::string>{fake_.sessionURL(), fake_.sessionURL() + "?moved=1", "nil"}));
}

TEST_F(UploadFetcherTest, ARetriedChunkAsksTheServerWhereToGoOn) {
  fake_.script({LoopbackReply::text("busy", 503), 5000});
  auto fetcher = upload(pattern(12000), 10000);
  fetcher->setRetryEnabled(true);
  auto report = begin(*fetcher);
  ASSERT_TRUE(pumpUntil([&] { return fake_.server().requestCount() == 2; }));
  // The back-off waits on the manual clock.
  ASSERT_TRUE(pumpUntil([&] {
    // Each pump step moves the manual clock 5 s, so any back-off wait runs out.
    clock_->advance(5);
    return report->count.load() > 0;
  }));
  EXPECT_EQ(report->body(), "stored 12000");
  EXPECT_EQ(fake_.ranges(),
            (std::vector<std::string>{"bytes 0-11999/12000", "bytes */12000", "bytes 5000-11999/12000"}));
  EXPECT_EQ(fake_.bodySizes(), (std::vector<size_t>{12000, 0, 7000}));
}

// A start reply above 299 is reported with its own status and body. A 200 without a Location
// becomes 501 with the body "ok". Whether the caller uses a block or a delegate, the failure is
// reported once and no PUT follows, so the two fetchers together make only two requests.
TEST_F(UploadFetcherTest, AFailedFirstRequestIsReportedOnceWhicheverWayTheCallerListens) {
  struct Case {
    const char* name;
    LoopbackReply start;
    int code;
  };
  LoopbackReply noLocation = LoopbackReply::text("ok");
  const Case cases[] = {
      {"status above 299", LoopbackReply::text("denied", 403), 403},
      {"success without a location", noLocation, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResumableUploadServer fake;
    fake.setStartReply(c.start);
    ns::URLRequest request(*ns::URL::URLWithString(fake.uploadURL()));

    auto byBlock = GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString("x"), "text/plain",
                                                                  100, nullptr);
    auto report = fetch(*byBlock);
    EXPECT_EQ(report->count.load(), 1);
    EXPECT_EQ(report->domain(), kGRVHTTPFetcherStatusDomain);
    EXPECT_EQ(report->code(), c.code);
    EXPECT_EQ(report->body(), c.start.body);

    auto calls = std::make_shared<std::vector<std::string>>();
    // A delegate whose callback records the error code, or "ok" when there is no error.
    struct Listener : ns::Object {
      std::shared_ptr<std::vector<std::string>> calls;
      void finished(GRVHTTPFetcher&, const std::optional<ns::Data>&, const ns::ErrorPtr& error) {
        calls->push_back(error ? std::to_string(error->code()) : "ok");
      }
    };
    auto listener = std::make_shared<Listener>();
    listener->calls = calls;
    auto byDelegate = GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString("x"), "text/plain",
                                                                     100, nullptr);
    ASSERT_TRUE(byDelegate->beginFetchWithDelegate(listener, GRVHTTPFetcher::selector(&Listener::finished)));
    ASSERT_TRUE(pumpUntil([&] { return !calls->empty(); }));
    EXPECT_EQ(*calls, std::vector<std::string>{std::to_string(c.code)});
    EXPECT_EQ(fake.server().requestCount(), 2u) << "no chunk after a failed first request";
  }
}

// The scripted 500 keeps 3000 bytes from the first chunk. The failed fetch keeps its location, so
// a new fetcher reading the same bytes from a stream can finish. It asks first, and the fake
// answers 308 with range 0-2999, so the new fetcher continues at 3000.
TEST_F(UploadFetcherTest, AFailedChunkKeepsTheLocationSoTheUploadCanResumeFromAFile) {
  fake_.script({LoopbackReply::text("broken", 500), 3000});
  const std::string bytes = pattern(9000);
  auto fetcher = upload(bytes, 3000);
  auto report = fetch(*fetcher);
  EXPECT_EQ(report->domain(), kGRVHTTPFetcherStatusDomain);
  EXPECT_EQ(report->code(), 500);
  EXPECT_EQ(report->body(), "broken");
  ASSERT_TRUE(fetcher->locationURL());
  EXPECT_EQ(fetcher->locationURL()->absoluteString(), fake_.sessionURL());

  auto file = std::make_shared<std::istringstream>(bytes);
  auto resumed = GRVHTTPUploadFetcher::uploadFetcherWithLocation(*fetcher->locationURL(), file, "text/plain", 3000,
                                                                 nullptr);
  auto second = fetch(*resumed);
  EXPECT_EQ(second->count.load(), 1);
  EXPECT_EQ(second->body(), "stored 9000");
  EXPECT_TRUE(fake_.held() == bytes);
  const auto ranges = fake_.ranges();
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(ranges[1], "bytes */9000") << "a resumed upload begins by asking";
  EXPECT_EQ(ranges[2], "bytes 3000-5999/9000");
  EXPECT_EQ(ranges[3], "bytes 6000-8999/9000");
}

// fullUploadLength measures the stream at 9000 bytes, and then the stream shrinks to 100. The
// query learns the server holds 3000, but bytes 3000 to 5999 cannot be read. The chunk fails with
// ChunkUploadFailed before any PUT with a body, and the location is kept.
TEST_F(UploadFetcherTest, AnUnreadableFileFailsTheChunkInsteadOfSendingAShortBody) {
  auto file = std::make_shared<std::istringstream>(pattern(9000));
  fake_.setHeld(pattern(3000));
  auto fetcher = GRVHTTPUploadFetcher::uploadFetcherWithLocation(*ns::URL::URLWithString(fake_.sessionURL()), file,
                                                                 "text/plain", 3000, nullptr);
  fetcher->fullUploadLength();
  file->str(pattern(100));  // the file shrank after it was measured
  auto report = fetch(*fetcher);
  EXPECT_EQ(report->domain(), kGRVHTTPFetcherErrorDomain);
  EXPECT_EQ(report->code(), kGRVHTTPFetcherErrorChunkUploadFailed);
  EXPECT_EQ(fake_.ranges(), std::vector<std::string>{"bytes */9000"});
  EXPECT_TRUE(fetcher->locationURL()) << "the upload can still be resumed";
}

// The server keeps the first PUT unanswered, and holdAfter 0 leaves it holding nothing. Pausing
// drops the chunk fetcher, and the upload fetcher becomes its own active fetcher. On resume it
// asks first; with nothing held, the 308 has no Range, so it sends from 0 again.
TEST_F(UploadFetcherTest, PauseDropsTheChunkAndResumeAsksFirst) {
  LoopbackReply held = LoopbackReply::held();
  held.status = 503;
  fake_.script({held, 0});
  auto fetcher = upload(pattern(6000), 3000);
  auto report = begin(*fetcher);
  ASSERT_TRUE(pumpUntil([&] { return fake_.server().heldCount() == 1; }));
  fetcher->pauseFetching();
  EXPECT_TRUE(fetcher->isPaused());
  EXPECT_EQ(fetcher->chunkFetcher(), nullptr);
  EXPECT_EQ(fetcher->activeFetcher().get(), fetcher.get());
  fake_.server().releaseHeld();
  fetcher->resumeFetching();
  ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
  EXPECT_EQ(report->count.load(), 1);
  EXPECT_EQ(report->body(), "stored 6000");
  EXPECT_EQ(fake_.ranges(),
            (std::vector<std::string>{"bytes 0-2999/6000", "bytes */6000", "bytes 0-2999/6000", "bytes 3000-5999/6000"}));
}

TEST_F(UploadFetcherTest, ProgressCountsTheFirstBodyAndEveryChunk) {
  ns::URLRequest request(*ns::URL::URLWithString(fake_.uploadURL()));
  auto fetcher =
      GRVHTTPUploadFetcher::uploadFetcherWithRequest(request, ns::dataFromString(pattern(7000)), "text/plain", 3000,
                                                     nullptr);
  // The 12-byte JSON body goes with the first request, so the expected total is 12 + 7000.
  fetcher->setPostData(ns::dataFromString("{\"name\":\"a\"}"));
  std::vector<std::pair<int64_t, int64_t>> progress;
  fetcher->setSentDataBlock([&](int64_t, int64_t total, int64_t expected) { progress.push_back({total, expected}); });
  auto report = fetch(*fetcher);
  EXPECT_EQ(report->body(), "stored 7000");
  ASSERT_FALSE(progress.empty());
  for (const auto& [total, expected] : progress) EXPECT_EQ(expected, 12 + 7000);
  EXPECT_EQ(progress.back().first, 12 + 7000);
  // The pairs sort by total first and the expected value never changes, so this checks that the
  // sent total never goes down.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// A fetcher made through a service reports the upload class name and its service. Once finished,
// it is no longer counted by the service.
TEST_F(UploadFetcherTest, AServiceMakesTheUploadFetcherAndSeesItStop) {
  auto service = std::make_shared<GRVHTTPFetcherService>();
  auto fetcher = upload(pattern(5000), 4000, service);
  EXPECT_STREQ(fetcher->className().c_str(), "GRVHTTPUploadFetcher");
  EXPECT_EQ(fetcher->service(), std::static_pointer_cast<GRVHTTPFetcherServiceProtocol>(service));
  auto report = fetch(*fetcher);
  EXPECT_EQ(report->body(), "stored 5000");
  EXPECT_EQ(service->numberOfFetchers(), 0u);
}

}  // namespace

// Retries on the manual clock: the back-off sequence, which failures are retried, the retry
// block's say, and the one forced retry that refreshes an authorizer on a 401.
#include "platform/foundation/random.h"
#include "tests/transport/fetcher_support.h"

namespace fetchertest {
namespace {

using qmtest::LoopbackReply;

// Fixture for the retry tests, run on the manually advanced clock: a retry happens only when a
// test moves `clock_` past the pending back-off.
class RetryTest : public FetcherTest {
 protected:
  // Waits for the fetch to settle: either a back-off timer is pending or the report came.
  bool settle(const NotificationLog& notes, size_t delays, const Report& report) {
    // Both counts are totals since the log was made, so a caller waiting for the (i+1)th back-off
    // passes i + 1. A report also ends the wait, so a fetch that is not retried does not pump
    // forever. The result is whatever pumpUntil returns.
    return pumpUntil([&] {
      return notes.count(kGRVHTTPFetcherRetryDelayStartedNotification) >= delays || report.count.load() > 0;
    });
  }
};

TEST_F(RetryTest, BackOffDoublesFromTheRandomMinimumUntilTheCap) {
  struct Case {
    const char* method;
    // Worked through the cases below: 0xFFFF gives 1 + 65535/65535 = 2 s, and 0x10000 has all-zero
    // low bits, so it gives 1 s.
    uint32_t random;  // low 16 bits pick the first wait: 1 + r/65535 s
    std::vector<double> waits;
  };
  const Case cases[] = {
      {"GET", 0xFFFF, {2, 4, 8, 16, 32}},  // the next, 64, would reach the 60 s cap of a GET
      {"POST", 0x10000, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}},  // 600 s for others; only the low bits count
  };
  for (const Case& c : cases) {
    // Fixes the value the back-off draws, so the first wait is set by c.random and not by chance.
    ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{c.random}));
    server_.reply("*", "/busy", LoopbackReply::text("busy", 503));
    // Cleared for each case, so the request count checked after the loop is only this case's
    // requests.
    server_.clearRequests();
    NotificationLog notes;
    ns::URLRequest r = request("/busy");
    r.setHTTPMethod(c.method);
    auto f = GRVHTTPFetcher::fetcherWithRequest(r);
    f->setRetryEnabled(true);
    auto report = begin(*f);
    // Each wait is checked from both sides. For GET with i = 0, advancing 1.99 s must leave
    // retryCount at 0, and 0.02 s more (2.01 s in all) must make it 1. The next settle then waits
    // for the second back-off to start.
    for (size_t i = 0; i < c.waits.size(); ++i) {
      ASSERT_TRUE(settle(notes, i + 1, *report)) << c.method << " wait " << i;
      ASSERT_EQ(report->count.load(), 0) << c.method << " reported before wait " << i;
      EXPECT_TRUE(f->isFetching());
      clock_->advance(c.waits[i] - 0.01);
      EXPECT_EQ(f->retryCount(), i) << c.method << " retried early, wait " << i;
      clock_->advance(0.02);
      EXPECT_EQ(f->retryCount(), i + 1) << c.method << " wait " << i << " was not " << c.waits[i];
    }
    // After the last listed wait, the next doubled wait would pass the cap, so the fetcher reports
    // the last 503 instead of waiting again. That makes 5 + 1 = 6 requests for GET and 10 + 1 = 11
    // for POST.
    ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
    EXPECT_EQ(server_.requestCount(), c.waits.size() + 1);
    EXPECT_EQ(report->code(), 503);
    EXPECT_EQ(report->body(), "busy");
    EXPECT_EQ(report->count.load(), 1);
    // Every back-off that started also ended, and each request has its own started and stopped
    // pair.
    EXPECT_EQ(notes.count(kGRVHTTPFetcherRetryDelayStoppedNotification), c.waits.size());
    EXPECT_EQ(notes.count(kGRVHTTPFetcherStartedNotification), c.waits.size() + 1);
    EXPECT_EQ(notes.count(kGRVHTTPFetcherStoppedNotification), c.waits.size() + 1);
  }
}

// Only 408, 504 and a dropped connection get a retry. A 500 or a 404 is reported from the first
// reply.
TEST_F(RetryTest, OnlyChosenFailuresAreRetried) {
  struct Case {
    LoopbackReply first;
    bool retried;
  };
  const Case cases[] = {
      {LoopbackReply::text("", 408), true},
      {LoopbackReply::text("", 504), true},
      {LoopbackReply::closed(), true},  // the connection was lost
      {LoopbackReply::text("", 500), false},
      {LoopbackReply::text("", 404), false},
  };
  for (const Case& c : cases) {
    // A server of its own, so the lost connection is a fresh one the transfer cannot quietly retry.
    qmtest::LoopbackServer server;
    // The queued replies are served in order: the failure under test first, then "fine" for a
    // retry.
    server.replies("GET", "/flaky", {c.first, LoopbackReply::text("fine")});
    NotificationLog notes;
    auto f = GRVHTTPFetcher::fetcherWithURLString(server.url("/flaky"));
    f->setRetryEnabled(true);
    // The test expects that advancing by this minimum fires the first retry.
    f->setMinRetryInterval(0.5);
    auto report = begin(*f);
    // A retried case stops here on the back-off start. A case that is not retried stops here on
    // its report.
    ASSERT_TRUE(settle(notes, 1, *report));
    if (c.retried) {
      // The domain and code are streamed so a failed expectation shows what was reported instead.
      EXPECT_EQ(report->count.load(), 0) << report->domain() << " " << report->code();
      clock_->advance(0.5);
      ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
      EXPECT_EQ(report->body(), "fine");
      EXPECT_FALSE(report->error);
    } else {
      EXPECT_EQ(report->code(), c.first.status);
      // No retry means the server saw only the first request.
      EXPECT_EQ(server.requestCount(), 1u);
    }
  }
}

// The retry block is asked after the fetcher decides whether to retry, and its answer replaces
// that decision in both directions.
TEST_F(RetryTest, TheRetryBlockAndSelectorHaveTheLastWord) {
  server_.reply("GET", "/busy", LoopbackReply::text("busy", 503));
  auto f = fetcher("/busy");
  f->setRetryEnabled(true);
  std::vector<std::pair<bool, int64_t>> asked;
  // `suggested` is the fetcher's own choice. The recorded pairs show it was asked once, with true
  // for the 503, and that returning false ends the fetch after one request.
  f->setRetryBlock([&](bool suggested, const ns::ErrorPtr& error) {
    asked.emplace_back(suggested, error->code());
    return false;
  });
  auto report = fetch(*f);
  EXPECT_EQ(asked, (std::vector<std::pair<bool, int64_t>>{{true, 503}}));
  EXPECT_EQ(report->code(), 503);
  EXPECT_EQ(server_.requestCount(), 1u);

  // A 500 is not retryable, but the block may insist.
  server_.replies("GET", "/odd", {LoopbackReply::text("", 500), LoopbackReply::text("ok")});
  auto g = fetcher("/odd");
  g->setRetryEnabled(true);
  // Returning true regardless of the suggestion forces a retry of the 500, which the fetcher would
  // not retry by itself.
  g->setRetryBlock([](bool, const ns::ErrorPtr&) { return true; });
  NotificationLog notes;
  auto second = begin(*g);
  ASSERT_TRUE(settle(notes, 1, *second));
  // Waiting the fetcher's own minimum interval is enough for the forced retry, which then gets
  // "ok" and leaves retryCount at 1.
  clock_->advance(g->minRetryInterval());
  ASSERT_TRUE(pumpUntil([&] { return second->count.load() > 0; }));
  EXPECT_EQ(second->body(), "ok");
  EXPECT_EQ(g->retryCount(), 1u);
}

// When callbacks go to a delegate queue, the back-off timer still sits on the main run loop. That
// is why advancing the clock and pumping the main loop drives the retry.
TEST_F(RetryTest, WithADelegateQueueTheBackOffWaitsOnTheMainLoop) {
  server_.replies("GET", "/flaky", {LoopbackReply::text("", 503), LoopbackReply::text("fine")});
  auto queue = ns::OperationQueue::create("retry.queue");
  auto f = fetcher("/flaky");
  f->setDelegateQueue(queue);
  f->setRetryEnabled(true);
  NotificationLog notes;
  auto report = begin(*f);
  ASSERT_TRUE(settle(notes, 1, *report));
  EXPECT_EQ(ns::RunLoop::main().timerCount(), 1u);
  clock_->advance(f->minRetryInterval());
  ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
  EXPECT_EQ(report->body(), "fine");
  EXPECT_EQ(f->retryCount(), 1u);
}

// Stopping while the back-off is pending posts the delay-stopped notification at once. The fetch
// then never retries or reports, even an hour later, which is well past the 600 s cap.
TEST_F(RetryTest, StoppingDuringTheBackOffCancelsTheRetry) {
  server_.reply("GET", "/busy", LoopbackReply::text("busy", 503));
  auto f = fetcher("/busy");
  f->setRetryEnabled(true);
  NotificationLog notes;
  auto report = begin(*f);
  ASSERT_TRUE(settle(notes, 1, *report));
  f->stopFetching();
  EXPECT_EQ(notes.count(kGRVHTTPFetcherRetryDelayStoppedNotification), 1u);
  clock_->advance(3600);
  EXPECT_EQ(f->retryCount(), 0u);
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(report->count.load(), 0);
  EXPECT_FALSE(f->isFetching());
}

// Signs with "Bearer <n>"; a refresh moves to the next token.
struct TokenAuthorizer : GRVFetcherAuthorizationProtocol {
  // The number used in the next signature.
  int token = 1;
  // How many times authorizeRequest signed a request.
  int signatures = 0;
  // How many times primeForRefresh was called.
  int refreshes = 0;
  // Any Authorization header counts as authorized, whatever its token.
  bool isAuthorizedRequest(const ns::URLRequest& r) override { return r.valueForHTTPHeaderField("Authorization").has_value(); }
  bool respondsToAuthorizeRequest() const override { return true; }
  // Signs a copy of the request and finishes synchronously with no error.
  void authorizeRequest(const ns::URLRequest& r, AuthorizeFinished finished) override {
    ns::URLRequest signedRequest = r;
    signedRequest.setValue("Bearer " + std::to_string(token), "Authorization");
    ++signatures;
    finished(signedRequest, nullptr);
  }
  // Each refresh moves to the next token, so the request after the first 401 is signed "Bearer 2".
  bool primeForRefresh() override {
    ++refreshes;
    ++token;
    return true;
  }
};

// A 401 with this authorizer leads to one refresh and one re-signed request whether or not retries
// are enabled. A second 401 is reported and is not refreshed again.
TEST_F(RetryTest, A401WithARefreshingAuthorizerIsRetriedOnce) {
  struct Case {
    const char* accepted;  // the token the server takes
    bool retriesEnabled;
    int64_t code;
    size_t requests;
  };
  const Case cases[] = {
      {"Bearer 2", false, 0, 2},
      {"Bearer 2", true, 0, 2},
      {"Bearer 9", false, 401, 2},  // refreshed once, refused again: reported
  };
  for (const Case& c : cases) {
    const std::string accepted = c.accepted;
    // `accepted` is captured by value, so the handler keeps its own copy of the case's token.
    server_.handle("GET", "/api", [accepted](const qmtest::LoopbackRequest& r) {
      return r.header("Authorization") == accepted ? LoopbackReply::text("ok") : LoopbackReply::text("stale", 401);
    });
    server_.clearRequests();
    auto authorizer = std::make_shared<TokenAuthorizer>();
    auto f = fetcher("/api");
    f->setAuthorizer(authorizer);
    if (c.retriesEnabled) f->setRetryEnabled(true);
    NotificationLog notes;
    auto report = begin(*f);
    ASSERT_TRUE(settle(notes, 1, *report));
    // With retries on, the test advances by the minimum interval. With them off, advancing by 0 is
    // enough, so the test expects the re-signed request to go without a back-off wait.
    clock_->advance(c.retriesEnabled ? f->minRetryInterval() : 0);
    ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
    EXPECT_EQ(report->code(), c.code) << c.accepted;
    // Exactly one refresh in every case, including "Bearer 9", where the second 401 does not cause
    // another.
    EXPECT_EQ(authorizer->refreshes, 1);
    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), c.requests);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer 1");
    // Two requests were checked above, so index 1 is the re-signed one.
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer 2") << "signed again, not sent with the old token";
    EXPECT_EQ(report->count.load(), 1);
  }
}

}  // namespace
}  // namespace fetchertest

// The fetcher service: per-host limits, priority order among waiting fetchers, hosts that are not
// counted, stopping everything, and the settings each fetcher is given.
#include "src/transport/grv_http_fetcher_service.h"
#include "tests/transport/fetcher_support.h"

namespace fetchertest {
namespace {

using qmtest::LoopbackReply;

// Fixture for the tests that run fetchers through their own GRVHTTPFetcherService.
class ServiceTest : public FetcherTest {
 protected:
  // Creates the fetcher through the service, so it is counted against the service's per-host
  // limit, with the given priority.
  std::shared_ptr<GRVHTTPFetcher> make(std::string_view path, int priority = 0) {
    auto f = service_->fetcherWithRequest(request(path));
    f->setServicePriority(priority);
    return f;
  }
  // Gives the paths in the order the loopback server received them, which shows the order the
  // service started its fetchers.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.path);
    return out;
  }

  // A fresh service for each test, so limits and host lists do not carry over between tests.
  std::shared_ptr<GRVHTTPFetcherService> service_ = std::make_shared<GRVHTTPFetcherService>();
};

// With the default limit of 10 per host, the eleventh fetcher is queued. Its begin still returns
// true and isFetching is true. Stopping one running fetcher lets the queued one start.
TEST_F(ServiceTest, TheEleventhFetchToAHostWaitsForOneOfTheTen) {
  server_.reply("GET", "/held", LoopbackReply::held());
  EXPECT_EQ(service_->maxRunningFetchersPerHost(), 10u);
  std::vector<std::shared_ptr<GRVHTTPFetcher>> fetchers;
  std::vector<std::shared_ptr<Report>> reports;
  for (int i = 0; i < 11; ++i) {
    fetchers.push_back(make("/held"));
    bool began = false;
    reports.push_back(begin(*fetchers.back(), &began));
    EXPECT_TRUE(began) << "queued counts as begun";
  }
  EXPECT_EQ(service_->numberOfRunningFetchers(), 10u);
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 1u);
  EXPECT_EQ(service_->numberOfFetchers(), 11u);
  EXPECT_TRUE(service_->isDelayingFetcher(*fetchers[10]));
  EXPECT_TRUE(fetchers[10]->isFetching());
  // Waits until the server holds 10 open requests. The eleventh has not reached it.
  ASSERT_TRUE(server_.waitForHeld(10));
  EXPECT_EQ(server_.requestCount(), 10u);

  fetchers[3]->stopFetching();
  // Stopping fetcher 3 frees a slot, so fetcher 10 leaves the delayed list and starts. The running
  // count is back at 10.
  EXPECT_FALSE(service_->isDelayingFetcher(*fetchers[10]));
  EXPECT_TRUE(server_.waitForHeld(11));
  EXPECT_EQ(service_->numberOfRunningFetchers(), 10u);
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 0u);

  server_.releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return service_->numberOfFetchers() == 0; }));
  ASSERT_TRUE(pumpUntil([&] { return reports[10]->count.load() == 1; }));
  // The stopped fetcher never reports, even after the held replies are released.
  EXPECT_EQ(reports[3]->count.load(), 0);
  EXPECT_TRUE(service_->runningHosts().empty()) << "empty host lists are dropped";
  EXPECT_TRUE(service_->delayedHosts().empty());
}

// With a limit of 1, the second fetcher waits until the first finishes. It is then sent, so each
// path appears once, in order.
TEST_F(ServiceTest, AWaitingFetchStartsWhenTheRunningOneFinishes) {
  server_.reply("GET", "*", LoopbackReply::text("ok"));
  service_->setMaxRunningFetchersPerHost(1);
  auto first = make("/first");
  auto second = make("/second");
  auto r1 = begin(*first);
  auto r2 = begin(*second);
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 1u);
  // A second begin on a fetcher that is already waiting must not add it to the delayed list again.
  second->beginFetchWithCompletionHandler([r2](const std::optional<ns::Data>&, const ns::ErrorPtr&) { ++r2->count; });
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 1u) << "beginning again while waiting does not queue twice";
  ASSERT_TRUE(pumpUntil([&] { return r2->count.load() == 1; }));
  EXPECT_EQ(r1->count.load(), 1);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/first", "/second"}));
}

// With a limit of 1 and the gate held, three fetchers wait. After the gate is released they start
// with the lowest priority number first, and ties go in order of arrival: /m1a, /m1b, then /p1.
TEST_F(ServiceTest, WaitingFetchersStartByPriorityThenArrival) {
  server_.reply("GET", "/gate", LoopbackReply::held());
  server_.reply("GET", "*", LoopbackReply::text("ok"));
  service_->setMaxRunningFetchersPerHost(1);
  auto gate = make("/gate");
  begin(*gate);
  ASSERT_TRUE(server_.waitForHeld(1));
  std::vector<std::shared_ptr<Report>> reports;
  std::vector<std::shared_ptr<GRVHTTPFetcher>> waiting = {make("/p1", 1), make("/m1a", -1), make("/m1b", -1)};
  for (auto& f : waiting) reports.push_back(begin(*f));
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 3u);
  server_.releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return service_->numberOfFetchers() == 0; }));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/gate", "/m1a", "/m1b", "/p1"}));
}

// A file URL has no host, so even with the limit of 1 taken by a busy fetcher it runs at once. It
// is never counted or indexed by URL: numberOfFetchers stays at the busy one's 1.
TEST_F(ServiceTest, AURLWithoutAHostIsNeverCounted) {
  server_.reply("GET", "/held", LoopbackReply::held());
  service_->setMaxRunningFetchersPerHost(1);
  auto busy = make("/held");
  begin(*busy);
  auto hostless = service_->fetcherWithURLString("file:///tmp/nothing");
  auto report = begin(*hostless);
  EXPECT_EQ(service_->numberOfFetchers(), 1u);
  EXPECT_FALSE(service_->isDelayingFetcher(*hostless));
  ASSERT_TRUE(pumpUntil([&] { return report->count.load() == 1; }));  // it ran at once and failed
  EXPECT_EQ(report->domain(), ns::kURLErrorDomain);
  EXPECT_EQ(service_->numberOfFetchers(), 1u);
  EXPECT_TRUE(service_->issuedFetchersWithRequestURL(*ns::URL::URLWithString("file:///tmp/nothing")).empty());
  // Ends the held fetch so it does not outlive the test.
  service_->stopAllFetchers();
}

// stopAllFetchers empties both the running and the delayed lists, and releasing the running fetch
// does not start the ones that were waiting.
TEST_F(ServiceTest, StopAllStartsNoneOfTheWaiting) {
  server_.reply("GET", "/held", LoopbackReply::held());
  server_.reply("GET", "*", LoopbackReply::text("ok"));
  service_->setMaxRunningFetchersPerHost(1);
  auto running = make("/held");
  auto r0 = begin(*running);
  ASSERT_TRUE(server_.waitForHeld(1));
  auto w1 = make("/w1");
  auto w2 = make("/w2");
  auto r1 = begin(*w1);
  auto r2 = begin(*w2);
  service_->stopAllFetchers();
  EXPECT_EQ(service_->numberOfFetchers(), 0u);
  EXPECT_FALSE(w1->isFetching());
  server_.releaseHeld();
  // A later fetch runs alone: nothing waiting was started behind it.
  auto later = make("/later");
  auto r3 = begin(*later);
  ASSERT_TRUE(pumpUntil([&] { return r3->count.load() == 1; }));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/held", "/later"}));
  // None of the three stopped fetchers reports.
  EXPECT_EQ(r0->count.load() + r1->count.load() + r2->count.load(), 0);
}

// A limit of 0 means no limit: all 12 run, more than the default 10.
TEST_F(ServiceTest, ALimitOfZeroLetsEverythingRun) {
  server_.reply("GET", "/held", LoopbackReply::held());
  service_->setMaxRunningFetchersPerHost(0);
  std::vector<std::shared_ptr<GRVHTTPFetcher>> fetchers;
  for (int i = 0; i < 12; ++i) {
    fetchers.push_back(make("/held"));
    begin(*fetchers.back());
  }
  EXPECT_EQ(service_->numberOfDelayedFetchers(), 0u);
  EXPECT_TRUE(server_.waitForHeld(12));
  service_->stopAllFetchers();
  server_.releaseHeld();
}

// Lookup by URL matches the whole URL, so "/held?x=1" is not found. With a limit of 1, a is
// running and c is waiting, and the result lists a before c.
TEST_F(ServiceTest, IssuedFetchersAreFoundByURLRunningFirst) {
  server_.reply("GET", "/held", LoopbackReply::held());
  service_->setMaxRunningFetchersPerHost(1);
  auto a = make("/held");
  auto b = make("/held?x=1");
  auto c = make("/held");
  for (auto* f : {&a, &b, &c}) begin(**f);
  auto found = service_->issuedFetchersWithRequestURL(*ns::URL::URLWithString(server_.url("/held")));
  EXPECT_EQ(found, (std::vector<std::shared_ptr<GRVHTTPFetcher>>{a, c}));
  EXPECT_TRUE(service_->issuedFetchersWithRequestURL(*ns::URL::URLWithString(server_.url("/other"))).empty());
  service_->stopAllFetchers();
  server_.releaseHeld();
}

// The service copies its user agent, timeout, credential and background setting into each fetcher
// it makes, and its fetch history into each fetcher. The history's cookie jar is shared by the
// fetchers of one service and is separate from any other service's jar.
TEST_F(ServiceTest, FetchersCarryTheServicesSettingsAndShareItsJar) {
  server_.handle("GET", "/who", [](const qmtest::LoopbackRequest& r) {
    // Echoes the User-Agent and Cookie headers, with "-" for a missing one, and sets svc=1 each
    // time.
    LoopbackReply reply = LoopbackReply::text(r.header("User-Agent").value_or("-") + " " + r.header("Cookie").value_or("-"));
    reply.headers.emplace_back("Set-Cookie", "svc=1");
    return reply;
  });
  auto queue = ns::OperationQueue::create("service.queue");
  service_->setUserAgent("velmor test");
  service_->setTimeout(7);
  service_->setCredential(ns::URLCredential("u", "p"));
  service_->setShouldFetchInBackground(true);
  auto f = make("/who");
  EXPECT_EQ(f->mutableRequest()->valueForHTTPHeaderField("User-Agent"), "velmor test");
  EXPECT_EQ(f->mutableRequest()->timeoutInterval(), 7);
  EXPECT_EQ(f->credential()->user(), "u");
  EXPECT_TRUE(f->shouldFetchInBackground());
  EXPECT_EQ(f->fetchHistory(), service_->fetchHistory());
  EXPECT_EQ(f->cookieStorageMethod(), kGRVHTTPFetcherCookieStorageMethodFetchHistory);
  EXPECT_EQ(f->cookieStorage(), service_->fetchHistory()->cookieStorage());
  EXPECT_EQ(f->service().get(), static_cast<GRVHTTPFetcherServiceProtocol*>(service_.get()));

  ns::URLRequest own = request("/who");
  own.setValue("mine", "User-Agent");
  // A User-Agent already on the request is kept, not replaced by the service's.
  EXPECT_EQ(service_->fetcherWithRequest(own)->mutableRequest()->valueForHTTPHeaderField("User-Agent"), "mine");

  // The first fetch sends no cookie yet but stores svc=1 in the service's jar. The next fetcher
  // from the same service sends it.
  EXPECT_EQ(fetch(*f)->body(), "velmor test -");
  EXPECT_EQ(fetch(*make("/who"))->body(), "velmor test svc=1");
  auto other = std::make_shared<GRVHTTPFetcherService>();
  auto stranger = other->fetcherWithRequest(request("/who"));
  EXPECT_EQ(fetch(*stranger)->body(), "- -") << "another service has its own jar";

  // Clearing the history empties its jar, so the cookie is no longer sent.
  service_->clearHistory();
  EXPECT_EQ(fetch(*make("/who"))->body(), "velmor test -");

  // Settings changed later apply to fetchers made afterwards.
  service_->setDelegateQueue(queue);
  service_->setCookieStorageMethod(kGRVHTTPFetcherCookieStorageMethodNone);
  auto g = make("/who");
  EXPECT_EQ(g->delegateQueue(), queue);
  EXPECT_FALSE(g->cookieStorage());
  EXPECT_TRUE(service_->waitForCompletionOfAllFetchersWithTimeout(1));
}

// A waiting fetcher that fails when its turn comes must report and leave the service without
// deadlocking the call that started it.
TEST_F(ServiceTest, AServiceStartsAWaitingFetcherThatCannotBeginWithoutDeadlock) {
  server_.reply("GET", "/held", LoopbackReply::held());
  service_->setMaxRunningFetchersPerHost(1);
  auto busy = make("/held");
  begin(*busy);
  // A waiting fetcher whose begin will fail: its request is gone by the time its turn comes. With
  // a delegate queue it reports and leaves the service at once, inside the service's release.
  auto doomed = make("/held");
  doomed->setDelegateQueue(ns::OperationQueue::create("doomed"));
  auto report = begin(*doomed);
  ASSERT_TRUE(server_.waitForHeld(1));
  // Removing the request makes the begin fail once the service starts this fetcher.
  doomed->setMutableRequest(std::nullopt);
  busy->stopFetching();  // starts doomed, which fails and stops at once, re-entering the service
  ASSERT_TRUE(pumpUntil([&] { return report->count.load() == 1; }));
  // The failed begin reports DownloadFailed, and afterwards no fetchers are left in the service.
  EXPECT_EQ(report->code(), kGRVHTTPFetcherErrorDownloadFailed);
  EXPECT_EQ(service_->numberOfFetchers(), 0u);
  server_.releaseHeld();
}

struct ServiceAwareAuthorizer : GRVFetcherAuthorizationProtocol {
  // A weak_ptr, so the authorizer does not keep the service alive.
  std::weak_ptr<GRVHTTPFetcherServiceProtocol> service;
  // Empty once the service is gone or the authorizer has been detached.
  std::shared_ptr<GRVHTTPFetcherServiceProtocol> fetcherService() const override { return service.lock(); }
  void setFetcherService(const std::weak_ptr<GRVHTTPFetcherServiceProtocol>& s) override { service = s; }
};

// Setting a service authorizer gives it the service and hands it to new fetchers. Replacing it
// detaches the old authorizer and attaches the new one.
TEST_F(ServiceTest, AnAuthorizerIsAttachedAndDetached) {
  auto first = std::make_shared<ServiceAwareAuthorizer>();
  auto second = std::make_shared<ServiceAwareAuthorizer>();
  service_->setAuthorizer(first);
  EXPECT_EQ(first->fetcherService().get(), static_cast<GRVHTTPFetcherServiceProtocol*>(service_.get()));
  EXPECT_EQ(make("/x")->authorizer(), first);
  service_->setAuthorizer(second);
  EXPECT_FALSE(first->fetcherService());
  EXPECT_TRUE(second->fetcherService());
}

}  // namespace
}  // namespace fetchertest

// The fetcher against the loopback server: the request it builds, redirects, status errors,
// challenges, stopping, failed begins, downloads to a file, cookies, the ETag history, delegate
// queues and background expiry.
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/operation_queue.h"
#include "src/transport/grv_http_fetch_history.h"
#include "tests/support/compressed_body.h"
#include "tests/support/support.h"
#include "tests/transport/fetcher_support.h"

namespace fetchertest {
namespace {

using qmtest::LoopbackReply;

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Temporary download files left behind in the application's temporary folder.
size_t leftoverDownloads() {
  // Counts the files in the temporary folder whose names start with "grvhttpfetcher_". rfind with
  // position 0 is a prefix test.
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(ns::paths::temporary()))
    if (e.path().filename().string().rfind("grvhttpfetcher_", 0) == 0) ++count;
  return count;
}

// Post data turns a request with no method, or a GET, into a POST. A method set to PUT or DELETE
// is kept, and with no method and no body the request goes as a GET. The server echoes
// "method:body".
TEST_F(FetcherTest, ABodyMakesAGetIntoAPostAndOtherMethodsStay) {
  server_.handle("*", "/echo", [](const qmtest::LoopbackRequest& r) { return LoopbackReply::text(r.method + ":" + r.body); });
  struct Case {
    const char* method;  // nullptr: left as made
    const char* body;    // nullptr: none
    const char* override_;
    const char* sent;
  };
  const Case cases[] = {
      {nullptr, "a=1", nullptr, "POST:a=1"},
      {"GET", "a=1", nullptr, "POST:a=1"},
      {"PUT", "a=1", nullptr, "PUT:a=1"},
      {"DELETE", nullptr, nullptr, "DELETE:"},
      {nullptr, nullptr, nullptr, "GET:"},
      // The override names the method the server acts on; a body does not turn it into a POST.
      {"POST", "x", "GET", "POST:x"},
  };
  for (const Case& c : cases) {
    ns::URLRequest r = request("/echo");
    if (c.method) r.setHTTPMethod(c.method);
    if (c.override_) r.setValue(c.override_, "X-HTTP-Method-Override");
    auto f = GRVHTTPFetcher::fetcherWithRequest(r);
    if (c.body) f->setPostData(ns::dataFromString(c.body));
    auto report = fetch(*f);
    EXPECT_EQ(report->body(), c.sent) << (c.method ? c.method : "(none)");
    EXPECT_FALSE(report->error);
    EXPECT_EQ(f->statusCode(), 200);
    // The downloaded length is the echoed text's length, for example 8 for "POST:a=1".
    EXPECT_EQ(f->downloadedLength(), std::string(c.sent).size());
  }
}

// A post stream is sent as the body when there is no post data. The route answers only POST, so
// the echo also shows the method became POST.
TEST_F(FetcherTest, AStreamBodyIsSentWhenThereAreNoBytes) {
  server_.handle("POST", "/up", [](const qmtest::LoopbackRequest& r) { return LoopbackReply::text(r.body); });
  auto f = fetcher("/up");
  f->setPostStream(std::make_shared<ns::DataInputStream>(ns::dataFromString("streamed")));
  EXPECT_EQ(fetch(*f)->body(), "streamed");
}

// Any status over 299 is a status-domain error whose code is the status. The body is still handed
// over as data and is also stored under the status-data key. An empty body leaves userInfo empty,
// as the 500 case shows.
TEST_F(FetcherTest, AStatusAbove299FailsWithTheBodyUnderData) {
  struct Case {
    int status;
    const char* body;
  };
  const Case cases[] = {{503, "busy"}, {404, "missing"}, {500, ""}};
  for (const Case& c : cases) {
    server_.reply("GET", "/status", LoopbackReply::text(c.body, c.status));
    server_.clearRequests();
    auto f = fetcher("/status");
    auto report = fetch(*f);
    EXPECT_EQ(server_.requestCount(), 1u) << "retries are off";
    EXPECT_EQ(report->domain(), kGRVHTTPFetcherStatusDomain);
    EXPECT_EQ(report->code(), c.status);
    EXPECT_EQ(report->body(), c.body) << "the body comes with the error";
    const ns::Dictionary& info = report->error->userInfo();
    // True for a non-empty body.
    if (*c.body) {
      const ns::Value* data = info.find(kGRVHTTPFetcherStatusDataKey);
      ASSERT_TRUE(data && data->asData());
      EXPECT_EQ(ns::stringFromData(*data->asData()), c.body);
    } else {
      EXPECT_TRUE(info.empty());
    }
    EXPECT_EQ(report->count.load(), 1);
  }
}

// On a 302, the fetcher sends its own request to the new URL: the POST, its body, the caller's
// header and the cookie the 302 set. It records both the new URL and the one it came from.
TEST_F(FetcherTest, RedirectsAreFollowedWithOurOwnRequestAndCookies) {
  LoopbackReply moved;
  moved.status = 302;
  moved.headers = {{"Location", "/there?q=1"}, {"Set-Cookie", "hop=1; Path=/"}};
  server_.reply("*", "/here", moved);
  server_.handle("*", "/there", [](const qmtest::LoopbackRequest& r) {
    return LoopbackReply::text(r.method + " " + r.body + " " + r.header("Cookie").value_or("-") + " " +
                               r.header("X-Mine").value_or("-"));
  });
  ns::URLRequest r = request("/here");
  r.setValue("yes", "X-Mine");
  auto f = GRVHTTPFetcher::fetcherWithRequest(r);
  f->setPostData(ns::dataFromString("payload"));
  auto report = fetch(*f);
  // A 302 after a POST keeps the POST and its body: the fetcher sends its own request on.
  EXPECT_EQ(report->body(), "POST payload hop=1 yes");
  EXPECT_EQ(f->mutableRequest()->url().absoluteString(), server_.url("/there?q=1"));
  EXPECT_EQ(f->redirectedFromURL()->absoluteString(), server_.url("/here"));
}

// Calls the redirect hook directly with a made-up 302. A redirect to http from https is moved to
// https, and a redirect to another server drops the Authorization and Cookie headers. Headers
// added to the proposed request survive in every case.
TEST_F(FetcherTest, RedirectsNeverDowngradeAndLeaveCredentialsBehindOnAnotherServer) {
  struct Case {
    const char* from;
    const char* to;
    const char* followed;
    bool keepsAuthorization;
  };
  // Hosts are compared case-insensitively and default ports count as equal, so http on 80 to https
  // on 443 is the same server. An explicit 8443, or 81 against 82, is another server.
  const Case cases[] = {
      {"https://a.com/x", "http://a.com/y", "https://a.com/y", true},
      {"https://a.com/x", "http://b.com/y?z", "https://b.com/y?z", false},
      {"http://a.com/x", "https://a.com/y", "https://a.com/y", true},  // 80 to 443: an upgrade, same server
      {"http://a.com/x", "https://a.com:8443/y", "https://a.com:8443/y", false},
      {"http://a.com/x", "http://a.com:80/y", "http://a.com:80/y", true},
      {"HTTP://a.com/x", "https://a.com:80/y", "https://a.com:80/y", true},
      {"http://a.com/x", "http://A.COM/y", "http://A.COM/y", true},
      {"http://a.com:81/x", "http://a.com:82/y", "http://a.com:82/y", false},
  };
  for (const Case& c : cases) {
    ns::URLRequest original(*ns::URL::URLWithString(c.from));
    original.setValue("Basic abc", "Authorization");
    original.setValue("old=1", "Cookie");
    auto f = GRVHTTPFetcher::fetcherWithRequest(original);
    // With the jar off, a Cookie header on the result can only come from the original request.
    f->setCookieStorageMethod(kGRVHTTPFetcherCookieStorageMethodNone);
    ns::URLRequest proposed(*ns::URL::URLWithString(c.to));
    proposed.setValue("Basic abc", "Authorization");
    proposed.setValue("2", "X-Redirect");
    auto connection = ns::URLConnection::create(original, nullptr, false);
    auto next = f->connectionWillSendRequest(*connection, proposed,
                                             ns::HTTPURLResponse(original.url(), 302, {{"Location", c.to}}));
    ASSERT_TRUE(next) << c.to;
    EXPECT_EQ(next->url().absoluteString(), c.followed) << c.from << " -> " << c.to;
    EXPECT_EQ(next->valueForHTTPHeaderField("X-Redirect"), "2");
    EXPECT_EQ(next->valueForHTTPHeaderField("Authorization").has_value(), c.keepsAuthorization) << c.to;
    EXPECT_EQ(next->valueForHTTPHeaderField("Cookie").has_value(), c.keepsAuthorization) << c.to;
    EXPECT_EQ(f->statusCode(), 302);
  }
}

// A redirect from plain HTTP to HTTPS on the loopback is followed. The failure that follows has
// the URL-error domain, and the recorded request is https.
TEST_F(FetcherTest, AnUpgradeToHTTPSIsFollowedOnTheLoopback) {
  LoopbackReply moved;
  moved.status = 301;
  moved.headers = {{"Location", "https://127.0.0.1:" + std::to_string(server_.port()) + "/secure"}};
  server_.reply("GET", "/plain", moved);
  auto f = fetcher("/plain");
  auto report = fetch(*f);
  // The server speaks no TLS, so the secure request fails; what matters is that it was secure.
  EXPECT_EQ(report->domain(), ns::kURLErrorDomain);
  EXPECT_EQ(f->mutableRequest()->url().scheme(), "https");
  EXPECT_EQ(report->count.load(), 1);
}

// The server answers 401 with a Basic challenge unless the Authorization value is exactly the one
// it expects.
class ChallengeTest : public FetcherTest {
 protected:
  ChallengeTest() {
    server_.handle("GET", "/private", [](const qmtest::LoopbackRequest& r) {
      if (r.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=") return LoopbackReply::text("welcome");
      LoopbackReply denied = LoopbackReply::text("no", 401);
      denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"quill\"");
      return denied;
    });
  }
};

// The fetcher answers challenges from its credential. With the right one there are 2 requests.
// With a wrong one it gives up after three failed answers, 1 + 3 = 4 requests, and the reported
// challenge shows a failure count of 3. With none it fails on the first challenge, with a failure
// count of 0.
TEST_F(ChallengeTest, ChallengesAreAnsweredFromTheCredentialUpToThreeFailures) {
  struct Case {
    std::optional<ns::URLCredential> credential;
    size_t requests;
    int64_t code;
  };
  const Case cases[] = {
      {ns::URLCredential("user", "secret"), 2, 0},
      {ns::URLCredential("user", "wrong"), 4, kGRVHTTPFetcherErrorAuthenticationChallengeFailed},
      {std::nullopt, 1, kGRVHTTPFetcherErrorAuthenticationChallengeFailed},
  };
  for (const Case& c : cases) {
    server_.clearRequests();
    auto f = fetcher("/private");
    f->setCredential(c.credential);
    auto report = fetch(*f);
    EXPECT_EQ(server_.requestCount(), c.requests);
    EXPECT_EQ(report->code(), c.code);
    if (c.code) {
      EXPECT_EQ(report->domain(), kGRVHTTPFetcherErrorDomain);
      EXPECT_EQ(report->body(), "(nil)");
      auto challenge = report->error->userInfo().get(kGRVHTTPFetcherErrorChallengeKey);
      ASSERT_TRUE(challenge.isObject());
      EXPECT_EQ(std::dynamic_pointer_cast<ns::URLAuthenticationChallenge>(*challenge.asObject())->previousFailureCount(),
                c.credential ? 3 : 0);
    } else {
      EXPECT_EQ(report->body(), "welcome");
    }
    // The connection's own failure after the cancelled challenge is not a second report.
    auto later = fetch(*fetcher("/private"));
    EXPECT_EQ(report->count.load(), 1);
  }
}

// After a redirect to another server, the credential is neither sent nor used to answer its
// challenge: the other server sees one bare request and the fetch fails on its challenge.
TEST_F(ChallengeTest, TheCredentialIsNotOfferedToTheServerOfARedirect) {
  qmtest::LoopbackServer other;
  other.handle("GET", "/private", [](const qmtest::LoopbackRequest&) {
    LoopbackReply denied = LoopbackReply::text("no", 401);
    denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"quill\"");
    return denied;
  });
  auto redirectTo = [](std::string url) {
    LoopbackReply moved;
    moved.status = 302;
    moved.headers = {{"Location", std::move(url)}};
    return moved;
  };
  server_.reply("GET", "/elsewhere", redirectTo(other.url("/private")));
  server_.reply("GET", "/here", redirectTo(server_.url("/private")));

  auto away = fetcher("/elsewhere");
  away->setCredential(ns::URLCredential("user", "secret"));
  auto report = fetch(*away);
  EXPECT_EQ(report->domain(), kGRVHTTPFetcherErrorDomain);
  EXPECT_EQ(report->code(), kGRVHTTPFetcherErrorAuthenticationChallengeFailed);
  ASSERT_EQ(other.requestCount(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Authorization"));

  // A redirect within the server keeps its credential.
  auto near = fetcher("/here");
  near->setCredential(ns::URLCredential("user", "secret"));
  EXPECT_EQ(fetch(*near)->body(), "welcome");
}

// A stopped fetch makes no callback and drops its completion block, and it counts as complete at
// once. Its started notification is still matched by a stopped one.
TEST_F(FetcherTest, StoppingMakesNoCallbackAndBalancesTheNotifications) {
  server_.reply("GET", "/held", LoopbackReply::held());
  server_.reply("GET", "/quick", LoopbackReply::text("quick"));
  NotificationLog notes;
  auto f = fetcher("/held");
  auto report = begin(*f);
  ASSERT_TRUE(server_.waitForHeld(1));
  EXPECT_TRUE(f->isFetching());
  f->stopFetching();
  EXPECT_FALSE(f->isFetching());
  server_.releaseHeld();
  // Another fetch on the same loop completes; the stopped one stays silent.
  fetch(*fetcher("/quick"));
  EXPECT_EQ(report->count.load(), 0);
  EXPECT_FALSE(f->completionBlock());
  EXPECT_TRUE(f->waitForCompletionWithTimeout(0));
  EXPECT_EQ(notes.names(),
            (std::vector<std::string>{kGRVHTTPFetcherStartedNotification, kGRVHTTPFetcherStoppedNotification,
                                      kGRVHTTPFetcherStartedNotification, kGRVHTTPFetcherStoppedNotification}));
}

// A fetch with an invalid URL, or with a connection factory that returns no connection, returns
// false from begin and then reports DownloadFailed exactly once. It posts no started or stopped
// notification.
TEST_F(FetcherTest, AFetchThatCannotBeginReportsExactlyOnceAfterBeginReturns) {
  struct Case {
    const char* name;
    bool withQueue;
    bool refuseConnection;
  };
  const Case cases[] = {
      {"no URL", false, false},
      {"no URL, delegate queue", true, false},
      {"no connection", false, true},
  };
  for (const Case& c : cases) {
    // The factory returning nullptr makes every connection fail to be made. Passing nullptr
    // restores the default, which the fixture also does on teardown.
    GRVHTTPFetcher::setConnectionClass(
        c.refuseConnection ? GRVHTTPFetcher::ConnectionClass([](const auto&, const auto&) { return nullptr; }) : nullptr);
    auto f = c.refuseConnection ? fetcher("/never") : GRVHTTPFetcher::fetcherWithURLString("not a url");
    auto queue = ns::OperationQueue::create("fetcher.test");
    if (c.withQueue) f->setDelegateQueue(queue);
    NotificationLog notes;
    bool began = true;
    auto report = begin(*f, &began);
    EXPECT_FALSE(began) << c.name;
    // Without a delegate queue, the report must not have arrived by the time begin returns. With a
    // queue it may already have come, so that case is not checked here.
    if (!c.withQueue) {
      EXPECT_EQ(report->count.load(), 0) << c.name;
    }
    ASSERT_TRUE(pumpUntil([&] { return report->count.load() > 0; })) << c.name;
    // The queue is drained and the main loop runs once more, so a duplicate report from either
    // path would be counted.
    queue->waitUntilAllOperationsAreFinished(10);
    ns::RunLoop::main().runOnce(0);
    EXPECT_EQ(report->count.load(), 1) << c.name;
    EXPECT_EQ(report->domain(), kGRVHTTPFetcherErrorDomain);
    EXPECT_EQ(report->code(), kGRVHTTPFetcherErrorDownloadFailed);
    EXPECT_TRUE(notes.names().empty()) << "no connection, no start";
    EXPECT_TRUE(f->waitForCompletionWithTimeout(1)) << c.name;
    EXPECT_FALSE(f->isFetching());
  }
  EXPECT_EQ(server_.requestCount(), 0u);
}

// Peak resident memory of the process so far, in bytes (each test runs in its own process).
size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// A gzip body that inflates to 1 GiB of zeros while being under 1100 KiB on the wire must fail
// with the maximum-length error, without the process's peak memory growing by 100 MiB. An
// uncompressed 20 MiB image must still arrive byte for byte.
TEST_F(FetcherTest, ACompressionBombFailsWithTheSizeErrorAndAnHonestPictureLoads) {
  LoopbackReply bomb;
  bomb.headers = {{"Content-Type", "image/jpeg"}, {"Content-Encoding", "gzip"}};
  bomb.body = qmtest::gzipOfZeros(size_t{1} << 30);
  ASSERT_LT(bomb.body.size(), size_t{1100} << 10);
  server_.reply("GET", "/bomb", bomb);
  const size_t before = peakResidentBytes();
  auto report = fetch(*fetcher("/bomb"));
  EXPECT_EQ(report->domain(), ns::kURLErrorDomain);
  EXPECT_EQ(report->code(), ns::kURLErrorDataLengthExceedsMaximum);
  EXPECT_EQ(report->error->localizedDescription(), "resource exceeds maximum size");
  // The sanitizers keep freed memory quarantined, so the bound is only meaningful without them.
#ifndef QM_SANITIZED_MEMORY
  EXPECT_LT(peakResidentBytes() - before, size_t{100} << 20);
#else
  (void)before;
#endif

  LoopbackReply picture;
  picture.headers = {{"Content-Type", "image/jpeg"}};
  picture.body.resize(size_t{20} << 20);
  // Fills the image with a varying byte pattern, so a lost or misplaced chunk would fail the
  // comparison below.
  for (size_t i = 0; i < picture.body.size(); ++i) picture.body[i] = static_cast<char>((i * 2654435761u) >> 13);
  server_.reply("GET", "/picture", picture);
  auto loaded = fetch(*fetcher("/picture"));
  EXPECT_EQ(loaded->code(), 0);
  std::lock_guard lock(loaded->mutex);
  ASSERT_TRUE(loaded->data);
  EXPECT_EQ(loaded->data->size(), picture.body.size());
  EXPECT_TRUE(std::equal(loaded->data->begin(), loaded->data->end(), picture.body.begin(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
}

// A download goes to the path only on success. A 404 or 503 leaves the old file as it was,
// attaches no status data, and leaves no temporary file behind. The bytes never reach the report
// or the progress block.
TEST_F(FetcherTest, ADownloadAppearsOnlyOnSuccess) {
  struct Case {
    int status;
    bool appears;
  };
  const Case cases[] = {{200, true}, {404, false}, {503, false}};
  const std::string path = ns::paths::documents() + "/download.bin";
  for (const Case& c : cases) {
    { std::ofstream(path) << "old"; }
    server_.reply("GET", "/file", LoopbackReply::text("fresh bytes", c.status));
    auto f = fetcher("/file");
    f->setDownloadPath(path);
    std::vector<bool> progressHadData;
    f->setReceivedDataBlock([&](const ns::Data* soFar) { progressHadData.push_back(soFar != nullptr); });
    auto report = fetch(*f);
    EXPECT_EQ(report->body(), "(nil)") << "the body went to the file";
    // 11 is the length of "fresh bytes", counted even when the file is not replaced.
    EXPECT_EQ(f->downloadedLength(), 11u);
    // Every progress call, and there must be at least one, passed null data, because the bytes go
    // to disk.
    EXPECT_EQ(progressHadData, std::vector<bool>(progressHadData.size(), false));
    EXPECT_FALSE(progressHadData.empty());
    if (c.appears) {
      EXPECT_FALSE(report->error);
      EXPECT_EQ(readFile(path), "fresh bytes");
    } else {
      EXPECT_EQ(report->code(), c.status);
      EXPECT_TRUE(report->error->userInfo().empty());
      EXPECT_EQ(readFile(path), "old") << "a failed download leaves the file alone";
    }
    EXPECT_EQ(leftoverDownloads(), 0u);
  }
}

// A download path whose folder does not exist is reported as the fetch's error, once, with a
// POSIX-domain error, and no temporary file is left behind.
TEST_F(FetcherTest, AnUnwritableDownloadPathIsTheFetchError) {
  server_.reply("GET", "/file", LoopbackReply::text("bytes"));
  auto f = fetcher("/file");
  f->setDownloadPath(ns::paths::documents() + "/missing/folder/file.bin");
  auto report = fetch(*f);
  EXPECT_EQ(report->domain(), "NSPOSIXErrorDomain");
  EXPECT_EQ(report->count.load(), 1);
  EXPECT_EQ(leftoverDownloads(), 0u);
}

// Cookies the server sets are sent again from the same jar. A Path=/only cookie is not sent to
// /check. A fetch history brings its own empty jar, and taking the history away returns the
// fetcher to the static jar.
TEST_F(FetcherTest, ServerCookiesComeBackOnTheNextRequestOfTheSameJar) {
  LoopbackReply setter = LoopbackReply::text("set");
  setter.headers.emplace_back("Set-Cookie", "sid=abc; Path=/");
  setter.headers.emplace_back("Set-Cookie", "scoped=1; Path=/only");
  server_.reply("GET", "/login", setter);
  server_.handle("GET", "/check", [](const qmtest::LoopbackRequest& r) {
    return LoopbackReply::text(r.header("Cookie").value_or("none"));
  });

  // The static jar (the default without a history).
  fetch(*fetcher("/login"));
  EXPECT_EQ(fetch(*fetcher("/check"))->body(), "sid=abc");
  // A caller's own cookie is kept beside the jar's.
  ns::URLRequest own = request("/check");
  own.setValue("mine=2", "Cookie");
  // The caller's Cookie header comes first, followed by the jar's cookies.
  EXPECT_EQ(fetch(*GRVHTTPFetcher::fetcherWithRequest(own))->body(), "mine=2; sid=abc");

  // A history's jar is its own; method 3 sends nothing.
  auto history = std::make_shared<GRVHTTPFetchHistory>();
  auto inHistory = fetcher("/check");
  inHistory->setFetchHistory(history);
  EXPECT_EQ(inHistory->cookieStorageMethod(), kGRVHTTPFetcherCookieStorageMethodFetchHistory);
  EXPECT_EQ(fetch(*inHistory)->body(), "none");
  auto none = fetcher("/check");
  none->setCookieStorageMethod(kGRVHTTPFetcherCookieStorageMethodNone);
  EXPECT_EQ(fetch(*none)->body(), "none");
  inHistory->setFetchHistory(nullptr);
  EXPECT_EQ(inHistory->cookieStorageMethod(), kGRVHTTPFetcherCookieStorageMethodStatic);
  EXPECT_EQ(inHistory->cookieStorage(), GRVHTTPFetcher::staticCookieStorage());
}

// With a history that caches tagged bodies, a second fetch sends If-None-Match, gets a 304, and is
// answered with the stored body and no error. When only the tag is remembered, the 304 is reported
// as a status error.
TEST_F(FetcherTest, ANotModifiedReplyIsAnsweredFromTheHistory) {
  server_.handle("GET", "/doc", [](const qmtest::LoopbackRequest& r) {
    if (r.header("If-None-Match") == "\"v1\"") return LoopbackReply::text("", 304);
    LoopbackReply reply = LoopbackReply::text("the document");
    reply.headers.emplace_back("Etag", "\"v1\"");
    return reply;
  });
  auto history = std::make_shared<GRVHTTPFetchHistory>(1048576, true);
  auto first = fetcher("/doc");
  first->setFetchHistory(history);
  EXPECT_EQ(fetch(*first)->body(), "the document");

  auto second = fetcher("/doc");
  second->setFetchHistory(history);
  auto report = fetch(*second);
  EXPECT_EQ(second->statusCode(), 304);
  EXPECT_FALSE(report->error);
  EXPECT_EQ(report->body(), "the document");

  // Without the body, a 304 is a status error.
  history->setShouldCacheETaggedData(false);
  history->setShouldRememberETags(true);
  auto third = fetcher("/doc");
  third->setFetchHistory(history);
  fetch(*third);  // remembers the tag again, without the body
  auto fourth = fetcher("/doc");
  fourth->setFetchHistory(history);
  EXPECT_EQ(fetch(*fourth)->code(), 304);
}

// Records each delegate callback in a vector it shares with the test, so the record outlives the
// listener.
struct Listener : ns::Object {
  explicit Listener(std::shared_ptr<std::vector<std::string>> calls) : calls(std::move(calls)) {}
  std::shared_ptr<std::vector<std::string>> calls;
  void finished(GRVHTTPFetcher& fetcher, const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
    calls->push_back("finished " + std::to_string(fetcher.statusCode()) + " " +
                     (data ? ns::stringFromData(*data) : "nil") + (error ? " error" : ""));
  }
  // soFar is dereferenced without a check, so this selector suits only fetches that keep their
  // data in memory.
  void received(GRVHTTPFetcher&, const ns::Data* soFar) { calls->push_back("received " + std::to_string(soFar->size())); }
  // Consecutive send-progress calls share one "sent" entry, which holds the latest total/expected.
  void sent(GRVHTTPFetcher&, int64_t, int64_t total, int64_t expected) {
    if (calls->empty() || calls->back().rfind("sent", 0) != 0) calls->push_back("sent");
    calls->back() = "sent " + std::to_string(total) + "/" + std::to_string(expected);
  }
};

// Selectors reach the delegate for sending, receiving and finishing. The fetcher keeps the
// delegate alive from begin until the report, and releases it afterwards.
TEST_F(FetcherTest, SelectorsReachTheDelegateWhichIsHeldOnlyWhileFetching) {
  server_.reply("POST", "/form", LoopbackReply::text("thanks"));
  auto calls = std::make_shared<std::vector<std::string>>();
  auto listener = std::make_shared<Listener>(calls);
  std::weak_ptr<Listener> weak = listener;
  auto f = fetcher("/form");
  f->setPostData(ns::dataFromString("name=x"));
  f->setReceivedDataSelector(GRVHTTPFetcher::selector(&Listener::received));
  f->setSentDataSelector(GRVHTTPFetcher::selector(&Listener::sent));
  ASSERT_TRUE(f->beginFetchWithDelegate(listener, GRVHTTPFetcher::selector(&Listener::finished)));
  listener.reset();
  ASSERT_FALSE(weak.expired()) << "the fetcher keeps its delegate while fetching";
  ASSERT_TRUE(pumpUntil([&] { return !calls->empty() && calls->back().rfind("finished", 0) == 0; }));
  // "name=x" is 6 bytes sent out of 6 expected, and "thanks" is 6 bytes received.
  EXPECT_EQ(calls->front(), "sent 6/6");
  EXPECT_EQ((*calls)[1], "received 6");
  EXPECT_EQ(calls->back(), "finished 200 thanks");
  EXPECT_TRUE(weak.expired()) << "and lets it go after the report";
}

// With a delegate queue, the completion handler runs on that queue and off the main thread.
// waitForCompletionWithTimeout is enough here; no main-loop pumping is needed.
TEST_F(FetcherTest, CallbacksArriveOnTheDelegateQueue) {
  server_.reply("GET", "/q", LoopbackReply::text("queued"));
  auto queue = ns::OperationQueue::create("fetcher.delegate");
  queue->setMaxConcurrentOperationCount(1);
  auto f = fetcher("/q");
  f->setDelegateQueue(queue);
  std::shared_ptr<ns::OperationQueue> reportedOn;
  bool onMain = true;
  auto report = std::make_shared<Report>();
  f->beginFetchWithCompletionHandler([&, report](const std::optional<ns::Data>& data, const ns::ErrorPtr&) {
    reportedOn = ns::OperationQueue::currentQueue();
    onMain = ns::RunLoop::isMainThread();
    report->data = data;
    ++report->count;
  });
  EXPECT_TRUE(f->waitForCompletionWithTimeout(10));
  ASSERT_EQ(report->count.load(), 1);
  EXPECT_EQ(reportedOn, queue);
  EXPECT_FALSE(onMain);
  EXPECT_EQ(report->body(), "queued");
}

// When the background time expires, a background fetch reports BackgroundExpiration once,
// synchronously, with no data. It ends its background task and stops. A fetch that finishes on its
// own also ends its task.
TEST_F(FetcherTest, ExpiredBackgroundTimeReportsOnceAndStops) {
  server_.reply("GET", "/slow", LoopbackReply::held());
  auto app = ui::Application::sharedApplication();
  auto f = fetcher("/slow");
  f->setShouldFetchInBackground(true);
  auto report = begin(*f);
  ASSERT_TRUE(server_.waitForHeld(1));
  EXPECT_EQ(app->backgroundTaskCount(), 1u);
  app->expireBackgroundTasks();
  EXPECT_EQ(report->count.load(), 1);
  EXPECT_EQ(report->domain(), kGRVHTTPFetcherErrorDomain);
  EXPECT_EQ(report->code(), kGRVHTTPFetcherErrorBackgroundExpiration);
  EXPECT_EQ(report->body(), "(nil)");
  EXPECT_EQ(app->backgroundTaskCount(), 0u);
  EXPECT_FALSE(f->isFetching());
  server_.releaseHeld();
  server_.reply("GET", "/quick", LoopbackReply::text("q"));
  // Pumps the loop with another fetch, so a late second report from the expired fetch would show.
  fetch(*fetcher("/quick"));
  EXPECT_EQ(report->count.load(), 1);

  // A fetch that ends on its own ends its task.
  auto normal = fetcher("/quick");
  normal->setShouldFetchInBackground(true);
  fetch(*normal);
  EXPECT_EQ(app->backgroundTaskCount(), 0u);
}

// The first hook is called for the fetch with a post stream. The second is called for each
// redirect and once for each end of fetch. A deferred log is written only when deferral is turned
// off. The hooks are cleared before checking, so later tests run without them.
TEST_F(FetcherTest, LoggingHooksSeeEachRedirectAndOneEndOfFetch) {
  std::vector<std::string> calls;
  GRVHTTPFetcher::setLoggingHooks(GRVHTTPFetcher::LoggingHooks{
      [&](GRVHTTPFetcher& f) { calls.push_back("stream " + f.comment()); },
      [&](GRVHTTPFetcher& f, const ns::ErrorPtr& error) {
        calls.push_back("log " + f.comment() + " " + (error ? std::to_string(error->code()) : "nil"));
      }});
  LoopbackReply moved;
  moved.status = 302;
  moved.headers = {{"Location", "/end"}};
  server_.reply("*", "/start", moved);
  server_.reply("*", "/end", LoopbackReply::text("end"));
  server_.reply("*", "/gone", LoopbackReply::text("gone", 410));

  auto redirected = fetcher("/start");
  redirected->setComment("r");
  fetch(*redirected);
  auto failed = fetcher("/gone");
  failed->setComment("f");
  failed->setPostStream(std::make_shared<ns::DataInputStream>(ns::dataFromString("s")));
  fetch(*failed);
  auto deferred = fetcher("/end");
  deferred->setComment("d");
  deferred->setShouldDeferResponseBodyLogging(true);
  fetch(*deferred);
  EXPECT_FALSE(deferred->hasLoggedFetch());
  deferred->setShouldDeferResponseBodyLogging(false);
  EXPECT_TRUE(deferred->hasLoggedFetch());
  GRVHTTPFetcher::setLoggingHooks({});

  // The redirected fetch is logged twice: once for its redirect and once for its end.
  EXPECT_EQ(calls, (std::vector<std::string>{"log r nil", "log r nil", "stream f", "log f 410", "log d nil"}));
}

// Each round, a second thread rewrites the body, clears the stream and clears the download path 50
// times while the fetch begins. The atomic flag makes both threads start together.
TEST_F(FetcherTest, BodyAndDownloadSettersRacingABeginAreNeverTorn) {
  // Run under the thread sanitizer, this shows every field a begin reads is written under the
  // fetcher's lock; elsewhere it shows the fetch still reports once with one of the bodies.
  server_.handle("POST", "/echo", [](const qmtest::LoopbackRequest& r) { return LoopbackReply::text(r.body); });
  for (int round = 0; round < 20; ++round) {
    auto f = fetcher("/echo");
    f->setPostData(ns::dataFromString("first"));
    std::atomic<bool> go{false};
    std::thread setter([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) {
        f->setPostData(ns::dataFromString(i % 2 ? "first" : "second"));
        f->setPostStream(nullptr);
        f->setDownloadPath("");
      }
    });
    go = true;
    auto report = fetch(*f);
    // Joined before checking, so every write is finished.
    setter.join();
    EXPECT_EQ(report->count.load(), 1);
    EXPECT_TRUE(report->body() == "first" || report->body() == "second") << report->body();
  }
}

// The default comment has a fixed placeholder. Setting a property to a nil Value removes it,
// leaving only "s". The description starts with the class name and address and contains the URL in
// parentheses. Before any fetch the status is 0 and there are no response headers.
TEST_F(FetcherTest, PropertiesCommentAndDescription) {
  auto f = fetcher("/p");
  EXPECT_EQ(f->comment(), "(No fetcher comment set)");
  f->setCommentWithFormat("page %d of %s", 2, "feed");
  EXPECT_EQ(f->comment(), "page 2 of feed");
  f->setProperty(ns::Value(int64_t{7}), "n");
  f->addPropertiesFromDictionary(ns::Dictionary{{"s", "t"}});
  EXPECT_EQ(f->propertyForKey("n").int64Value(), 7);
  f->setProperty(ns::Value(), "n");
  EXPECT_TRUE(f->propertyForKey("n").isNil());
  EXPECT_EQ(f->properties().size(), 1u);
  const std::string d = f->description();
  EXPECT_EQ(d.rfind("GRVHTTPFetcher 0x", 0), 0u) << d;
  EXPECT_NE(d.find(" (" + server_.url("/p") + ")"), std::string::npos) << d;
  EXPECT_EQ(f->statusCode(), 0);
  EXPECT_FALSE(f->responseHeaders());
}

}  // namespace
}  // namespace fetchertest

// URL connections against the loopback server: bodies both ways, redirects and challenges decided
// by the delegate, the error codes of failed loads, cancel, and where callbacks arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/http_cookie.h"
#include "platform/foundation/url_connection.h"
#include "tests/foundation/held_lookup.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using ns::HTTPURLResponse;
using ns::URL;
using ns::URLConnection;
using ns::URLRequest;
using qmtest::LoopbackReply;
using qmtest::LoopbackServer;

// Records every callback as a line, and what the load produced.
struct Recorder : ns::URLConnectionDelegate {
  std::mutex mutex;
  std::vector<std::string> events;
  std::optional<HTTPURLResponse> response;
  std::string body;
  ns::ErrorPtr error;
  std::atomic<bool> ended{false};
  std::vector<std::thread::id> threads;
  std::vector<std::shared_ptr<ns::OperationQueue>> queues;
  int64_t lastTotalSent = 0;
  int64_t expectedToSend = 0;

  std::function<std::optional<URLRequest>(URLRequest, const HTTPURLResponse&)> onRedirect;
  std::function<void(const std::shared_ptr<ns::URLAuthenticationChallenge>&)> onChallenge;
  std::function<void(URLConnection&)> onResponse;

  void note(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
    threads.push_back(std::this_thread::get_id());
    queues.push_back(ns::OperationQueue::currentQueue());
  }

  std::optional<URLRequest> connectionWillSendRequest(URLConnection& c, URLRequest request,
                                                      const HTTPURLResponse& redirect) override {
    note("redirect " + std::to_string(redirect.statusCode()) + " " + request.HTTPMethod() + " " +
         request.url().absoluteString());
    if (onRedirect) return onRedirect(std::move(request), redirect);
    return URLConnectionDelegate::connectionWillSendRequest(c, std::move(request), redirect);
  }
  void connectionDidReceiveAuthenticationChallenge(
      URLConnection& c, const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) override {
    note("challenge " + challenge->protectionSpace().realm + " " + std::to_string(challenge->previousFailureCount()));
    if (onChallenge)
      onChallenge(challenge);
    else
      URLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(c, challenge);
  }
  void connectionDidReceiveResponse(URLConnection& c, const HTTPURLResponse& r) override {
    note("response " + std::to_string(r.statusCode()));
    response = r;
    body.clear();
    if (onResponse) onResponse(c);
  }
  void connectionDidReceiveData(URLConnection&, const ns::Data& data) override {
    if (events.empty() || events.back() != "data") note("data");
    body += ns::stringFromData(data);
  }
  void connectionDidSendBodyData(URLConnection&, int64_t written, int64_t total, int64_t expected) override {
    // Totals count the request being sent, so they start over when a redirect sends the body again.
    EXPECT_GT(written, 0);
    EXPECT_LE(written, total);
    lastTotalSent = total;
    expectedToSend = expected;
  }
  void connectionDidFinishLoading(URLConnection&) override {
    note("finish");
    ended = true;
  }
  void connectionDidFailWithError(URLConnection&, const ns::ErrorPtr& e) override {
    note("fail " + std::to_string(e->code()));
    error = e;
    ended = true;
  }
};

class URLConnectionTest : public qmtest::MainLoopTest {
 protected:
  URLRequest request(std::string_view path) const { return URLRequest(*URL::URLWithString(server_.url(path))); }

  // Starts a load on the main loop and pumps until it ends.
  std::shared_ptr<Recorder> load(const URLRequest& request, std::shared_ptr<Recorder> recorder = nullptr) {
    if (!recorder) recorder = std::make_shared<Recorder>();
    auto connection = URLConnection::connectionWithRequest(request, recorder);
    EXPECT_TRUE(pumpUntil([&] { return recorder->ended.load(); }));
    return recorder;
  }

  LoopbackServer server_;
};

TEST_F(URLConnectionTest, GetDeliversStatusHeadersAndTheExactBody) {
  const std::string bytes("bin\0ary\xFF\xFE text", 14);
  LoopbackReply reply;
  reply.status = 203;
  reply.body = bytes;
  reply.headers = {{"Content-Type", "text/plain; charset=GBK"}, {"X-Reply", "one"}, {"X-Reply", "two"}};
  server_.reply("GET", "/hello", reply);

  URLRequest r = request("/hello?x=1&y=%20");
  r.setValue("yes", "X-Custom");
  auto recorder = load(r);

  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response 203", "data", "finish"}));
  ASSERT_TRUE(recorder->response);
  EXPECT_EQ(recorder->response->statusCode(), 203);
  EXPECT_EQ(recorder->response->url().absoluteString(), server_.url("/hello?x=1&y=%20"));
  EXPECT_EQ(recorder->response->valueForHTTPHeaderField("x-reply"), "one, two");
  EXPECT_EQ(recorder->response->MIMEType(), "text/plain");
  EXPECT_EQ(recorder->response->textEncodingName(), "gbk");
  EXPECT_EQ(recorder->response->expectedContentLength(), 14);
  EXPECT_EQ(recorder->body, bytes);

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/hello");
  EXPECT_EQ(seen[0].query, "x=1&y=%20");
  EXPECT_EQ(seen[0].header("X-Custom"), "yes");
  EXPECT_FALSE(seen[0].header("Cookie"));
  EXPECT_FALSE(seen[0].header("Authorization"));
}

TEST_F(URLConnectionTest, BodiesArriveExactlyWithTheirMethod) {
  server_.handle("*", "/echo", [](const qmtest::LoopbackRequest& r) {
    return LoopbackReply::text(r.method + ":" + r.header("Content-Type").value_or("-") + ":" + r.body);
  });
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  struct Case {
    std::string method;
    std::optional<std::string> body;
    bool asStream;
    std::optional<std::string> contentType;
    std::string expected;
  };
  const Case cases[] = {
      {"POST", std::string("a=1&b=\0\xFF", 8), false, std::nullopt,
       "POST:application/x-www-form-urlencoded:" + std::string("a=1&b=\0\xFF", 8)},
      {"POST", "{\"k\":1}", false, "application/json", "POST:application/json:{\"k\":1}"},
      {"PUT", "put body", false, "text/plain", "PUT:text/plain:put body"},
      {"POST", "", false, std::nullopt, "POST:application/x-www-form-urlencoded:"},
      {"POST", big, true, "application/octet-stream", "POST:application/octet-stream:" + big},
      {"DELETE", std::nullopt, false, std::nullopt, "DELETE:-:"},
      {"GET", std::nullopt, false, std::nullopt, "GET:-:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + (c.asStream ? " stream" : ""));
    URLRequest r = request("/echo");
    r.setHTTPMethod(c.method);
    if (c.body) {
      if (c.asStream)
        r.setHTTPBodyStream(std::make_shared<ns::DataInputStream>(ns::dataFromString(*c.body)));
      else
        r.setHTTPBody(ns::dataFromString(*c.body));
    }
    if (c.contentType) r.setValue(*c.contentType, "Content-Type");
    auto recorder = load(r);
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(recorder->body, c.expected);
    if (c.body && !c.body->empty()) {
      EXPECT_EQ(recorder->lastTotalSent, static_cast<int64_t>(c.body->size()));
      EXPECT_EQ(recorder->expectedToSend, c.asStream ? -1 : static_cast<int64_t>(c.body->size()));
    }
  }
}

TEST_F(URLConnectionTest, RedirectIsFollowedOnlyWhenTheDelegateReturnsTheRequest) {
  LoopbackReply moved = LoopbackReply::text("moved away", 302);
  moved.headers.emplace_back("Location", "../new/place?from=old");
  server_.reply("GET", "/dir/old", moved);
  server_.reply("GET", "/new/place", LoopbackReply::text("arrived"));

  auto following = load(request("/dir/old"));
  EXPECT_EQ(following->events,
            (std::vector<std::string>{"redirect 302 GET " + server_.url("/new/place?from=old"), "response 200", "data",
                                      "finish"}));
  EXPECT_EQ(following->body, "arrived");
  EXPECT_EQ(following->response->url().absoluteString(), server_.url("/new/place?from=old"));
  EXPECT_EQ(server_.requestCount(), 2u);

  server_.clearRequests();
  auto declining = std::make_shared<Recorder>();
  declining->onRedirect = [](URLRequest, const HTTPURLResponse&) { return std::nullopt; };
  load(request("/dir/old"), declining);
  EXPECT_EQ(declining->events, (std::vector<std::string>{"redirect 302 GET " + server_.url("/new/place?from=old"),
                                                         "response 302", "data", "finish"}));
  EXPECT_EQ(declining->body, "moved away");
  EXPECT_EQ(declining->response->valueForHTTPHeaderField("Location"), "../new/place?from=old");
  ASSERT_EQ(server_.requestCount(), 1u);

  // The delegate may send somewhere else altogether, with fields of its own.
  server_.clearRequests();
  auto rewriting = std::make_shared<Recorder>();
  rewriting->onRedirect = [&](URLRequest proposed, const HTTPURLResponse&) -> std::optional<URLRequest> {
    proposed.setURL(*URL::URLWithString(server_.url("/elsewhere")));
    proposed.setValue("1", "X-Rewritten");
    return proposed;
  };
  load(request("/dir/old"), rewriting);
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path, "/elsewhere");
  EXPECT_EQ(seen[1].header("X-Rewritten"), "1");
  EXPECT_EQ(rewriting->response->statusCode(), 404);
}

TEST_F(URLConnectionTest, RedirectStatusDecidesWhetherMethodAndBodyCarryOver) {
  server_.handle("*", "/target", [](const qmtest::LoopbackRequest& r) { return LoopbackReply::text(r.method + ":" + r.body); });
  struct Case {
    int status;
    std::string method;
    std::string expected;
  };
  const Case cases[] = {
      {301, "GET", "GET:"},       {301, "POST", "GET:"},          {302, "POST", "GET:"},
      {303, "PUT", "GET:"},       {307, "POST", "POST:payload"},  {308, "PUT", "PUT:payload"},
      {302, "PUT", "PUT:payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    LoopbackReply redirect;
    redirect.status = c.status;
    redirect.headers = {{"Location", server_.url("/target")}};
    server_.reply("*", "/from", redirect);
    URLRequest r = request("/from");
    r.setHTTPMethod(c.method);
    if (c.method != "GET") r.setHTTPBody(ns::dataFromString("payload"));
    auto recorder = load(r);
    EXPECT_EQ(recorder->body, c.expected);
  }
}

TEST_F(URLConnectionTest, EndlessRedirectsFailAfterSixteen) {
  LoopbackReply loop;
  loop.status = 302;
  loop.headers = {{"Location", "/loop"}};
  server_.reply("GET", "/loop", loop);
  auto recorder = load(request("/loop"));
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), ns::kURLErrorHTTPTooManyRedirects);
  EXPECT_EQ(server_.requestCount(), 17u);
}

TEST_F(URLConnectionTest, AStreamBodyIsNeverSentTwice) {
  LoopbackReply keep;
  keep.status = 307;
  keep.headers = {{"Location", "/next"}};
  server_.reply("POST", "/stream", keep);
  URLRequest r = request("/stream");
  r.setHTTPMethod("POST");
  r.setHTTPBodyStream(std::make_shared<ns::DataInputStream>(ns::dataFromString("once")));
  auto recorder = load(r);
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), ns::kURLErrorRequestBodyStreamExhausted);
  EXPECT_EQ(server_.requestCount(), 1u);
}

class BasicChallengeTest : public URLConnectionTest {
 protected:
  BasicChallengeTest() {
    server_.handle("GET", "/private", [](const qmtest::LoopbackRequest& r) {
      if (r.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=") return LoopbackReply::text("welcome");
      LoopbackReply denied = LoopbackReply::text("who are you", 401);
      denied.headers.emplace_back("WWW-Authenticate", "Digest realm=\"x\", Basic realm=\"Quill \\\"mere\\\"\"");
      return denied;
    });
  }
};

TEST_F(BasicChallengeTest, ChallengeIsAnsweredFromACredentialAndCountsFailures) {
  auto recorder = std::make_shared<Recorder>();
  std::vector<std::shared_ptr<ns::URLAuthenticationChallenge>> challenges;
  recorder->onChallenge = [&](const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) {
    challenges.push_back(challenge);
    const bool first = challenge->previousFailureCount() == 0;
    challenge->sender()->useCredential(ns::URLCredential("user", first ? "wrong" : "secret"), *challenge);
  };
  load(request("/private"), recorder);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"challenge Quill \"mere\" 0", "challenge Quill \"mere\" 1",
                                                        "response 200", "data", "finish"}));
  EXPECT_EQ(recorder->body, "welcome");
  ASSERT_EQ(challenges.size(), 2u);
  const auto& space = challenges[0]->protectionSpace();
  EXPECT_EQ(space.host, "127.0.0.1");
  EXPECT_EQ(space.port, server_.port());
  EXPECT_EQ(space.protocol, "http");
  EXPECT_EQ(space.authenticationMethod, ns::kURLAuthenticationMethodHTTPBasic);
  ASSERT_TRUE(challenges[0]->failureResponse());
  EXPECT_EQ(challenges[0]->failureResponse()->statusCode(), 401);
  EXPECT_FALSE(challenges[0]->proposedCredential());

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].header("Authorization"));
  EXPECT_EQ(seen[1].header("Authorization"), "Basic dXNlcjp3cm9uZw==");

  // Answering an old challenge again changes nothing.
  challenges[0]->sender()->cancelAuthenticationChallenge(*challenges[0]);
  EXPECT_EQ(recorder->events.back(), "finish");
}

TEST_F(BasicChallengeTest, DecliningOrCancellingTheChallenge) {
  auto declining = std::make_shared<Recorder>();  // the default continues without a credential
  load(request("/private"), declining);
  EXPECT_EQ(declining->events,
            (std::vector<std::string>{"challenge Quill \"mere\" 0", "response 401", "data", "finish"}));
  EXPECT_EQ(declining->body, "who are you");

  auto cancelling = std::make_shared<Recorder>();
  cancelling->onChallenge = [](const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) {
    // Answered later, from another thread.
    std::thread([challenge] { challenge->sender()->cancelAuthenticationChallenge(*challenge); }).join();
  };
  load(request("/private"), cancelling);
  EXPECT_EQ(cancelling->events, (std::vector<std::string>{"challenge Quill \"mere\" 0", "fail -1012"}));
  EXPECT_EQ(cancelling->error->domain(), "NSURLErrorDomain");
}

TEST_F(BasicChallengeTest, CredentialsInTheURLAreOnlyProposed) {
  auto recorder = std::make_shared<Recorder>();
  recorder->onChallenge = [](const std::shared_ptr<ns::URLAuthenticationChallenge>& challenge) {
    ASSERT_TRUE(challenge->proposedCredential());
    challenge->sender()->useCredential(*challenge->proposedCredential(), *challenge);
  };
  const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server_.port()) + "/private";
  load(URLRequest(*URL::URLWithString(url)), recorder);
  EXPECT_EQ(recorder->body, "welcome");
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].header("Authorization"));
}

TEST_F(URLConnectionTest, FailedLoadsCarryThePlatformCodes) {
  server_.reply("GET", "/close", LoopbackReply::closed());
  struct Case {
    std::string url;
    int code;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(qmtest::refusedPort()) + "/", ns::kURLErrorCannotConnectToHost},
      {server_.url("/close"), ns::kURLErrorNetworkConnectionLost},
      {"ftp://127.0.0.1/file", ns::kURLErrorUnsupportedURL},
      {"http:///nohost", ns::kURLErrorBadURL},
      {"relative/only", ns::kURLErrorUnsupportedURL},
      // Reserved never to exist: no name server is asked.
      {"http://api.pemo.invalid/x", ns::kURLErrorCannotFindHost},
      {"https://Host.INVALID./", ns::kURLErrorCannotFindHost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto recorder = load(URLRequest(*URL::URLWithString(c.url)));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->error->domain(), ns::kURLErrorDomain);
    EXPECT_EQ(recorder->error->code(), c.code);
    EXPECT_NE(recorder->error->userInfo().find(ns::kURLErrorFailingURLStringErrorKey), nullptr);
  }
}

TEST_F(URLConnectionTest, AHeldReplyTimesOutOnTheClock) {
  server_.reply("GET", "/slow", LoopbackReply::held());
  URLRequest r = request("/slow");
  r.setTimeoutInterval(5);
  auto recorder = std::make_shared<Recorder>();
  auto connection = URLConnection::connectionWithRequest(r, recorder);
  ASSERT_TRUE(server_.waitForHeld(1));
  clock_->advance(5);
  ASSERT_TRUE(pumpUntil([&] { return recorder->ended.load(); }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"fail -1001"}));
  EXPECT_EQ(recorder->error->localizedDescription(), "The request timed out.");
  server_.releaseHeld();
}

TEST_F(URLConnectionTest, CancelDeliversNothingMore) {
  server_.reply("GET", "/held", LoopbackReply::held());
  server_.reply("GET", "/big", LoopbackReply::text(std::string(1 << 20, 'z')));
  server_.reply("GET", "/quick", LoopbackReply::text("ok"));

  auto waiting = std::make_shared<Recorder>();
  auto held = URLConnection::connectionWithRequest(request("/held"), waiting);
  ASSERT_TRUE(server_.waitForHeld(1));
  held->cancel();

  auto stopping = std::make_shared<Recorder>();
  stopping->onResponse = [](URLConnection& c) { c.cancel(); };
  auto big = URLConnection::connectionWithRequest(request("/big"), stopping);

  server_.releaseHeld();
  // Loads started later have ended; the cancelled ones said nothing in the meantime.
  load(request("/quick"));
  ASSERT_TRUE(pumpUntil([&] { return !stopping->events.empty(); }));
  load(request("/quick"));
  EXPECT_TRUE(waiting->events.empty());
  EXPECT_EQ(stopping->events, (std::vector<std::string>{"response 200"}));
  EXPECT_TRUE(stopping->body.empty());
  held->cancel();  // a second cancel is harmless
}

// A load cancelled while its host name is being looked up leaves the lookup to end on its own:
// other loads go on meanwhile.
TEST_F(URLConnectionTest, ACancelDuringANameLookupHoldsUpNoOtherLoad) {
  qmtest::HeldLookups lookups;
  server_.reply("GET", "/quick", LoopbackReply::text("ok"));
  auto looking = std::make_shared<Recorder>();
  auto lookup = URLConnection::connectionWithRequest(
      URLRequest(*URL::URLWithString(std::string("http://server") + qmtest::kHeldLookupSuffix + "/")), looking);
  ASSERT_TRUE(lookups.waitForLookups(1));
  lookup->cancel();
  EXPECT_EQ(load(request("/quick"))->body, "ok");
  EXPECT_TRUE(looking->events.empty());
}

TEST_F(URLConnectionTest, CallbacksArriveOnTheStartingThreadsRunLoop) {
  server_.reply("GET", "/where", LoopbackReply::text("here"));

  auto onMain = load(request("/where"));
  for (auto id : onMain->threads) EXPECT_EQ(id, std::this_thread::get_id());

  auto onWorker = std::make_shared<Recorder>();
  std::thread::id workerId;
  std::thread worker([&] {
    workerId = std::this_thread::get_id();
    auto connection = URLConnection::connectionWithRequest(request("/where"), onWorker);
    ns::RunLoop::current().runUntil([&] { return onWorker->ended.load(); }, 10);
  });
  worker.join();
  ASSERT_EQ(onWorker->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  for (auto id : onWorker->threads) EXPECT_EQ(id, workerId);

  auto queue = ns::OperationQueue::create("delegate queue");
  auto onQueue = std::make_shared<Recorder>();
  auto connection = URLConnection::create(request("/where"), onQueue, false);
  connection->setDelegateQueue(queue);
  connection->start();
  ASSERT_TRUE(pumpUntil([&] { return onQueue->ended.load(); }));
  queue->waitUntilAllOperationsAreFinished();
  std::lock_guard lock(onQueue->mutex);
  ASSERT_EQ(onQueue->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  for (const auto& q : onQueue->queues) EXPECT_EQ(q, queue);
}

TEST_F(URLConnectionTest, CookiesGoOnlyWhereOurCodePutsThem) {
  LoopbackReply login = LoopbackReply::text("in");
  login.headers.emplace_back("Set-Cookie", "session=abc123; Path=/; HttpOnly");
  login.headers.emplace_back("Set-Cookie", "pref=zh; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Path=/");
  server_.reply("GET", "/login", login);
  server_.reply("GET", "/feed", LoopbackReply::text("feed"));

  auto first = load(request("/login"));
  ASSERT_TRUE(first->response);
  auto cookies = ns::HTTPCookie::cookiesWithResponseHeaderFields(first->response->allHeaderFields(),
                                                                 first->response->url());
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0].name(), "session");
  EXPECT_TRUE(cookies[0].isHTTPOnly());
  EXPECT_EQ(cookies[0].domain(), "127.0.0.1");
  EXPECT_EQ(cookies[1].value(), "zh");
  EXPECT_TRUE(cookies[1].expiresDate());

  // The connection keeps no jar: a plain request carries nothing.
  load(request("/feed"));
  EXPECT_FALSE(server_.requests().back().header("Cookie"));

  URLRequest withCookies = request("/feed");
  for (const auto& [name, value] : ns::HTTPCookie::requestHeaderFieldsWithCookies(cookies)) withCookies.setValue(value, name);
  load(withCookies);
  EXPECT_EQ(server_.requests().back().header("Cookie"), "session=abc123; pref=zh");
}

TEST_F(URLConnectionTest, HeaderValuesCannotSmuggleFields) {
  server_.reply("GET", "/h", LoopbackReply::text("ok"));
  URLRequest r = request("/h");
  r.setValue("a\r\nX-Injected: 1", "X-Test");
  load(r);
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].header("X-Injected"));
  EXPECT_EQ(seen[0].header("X-Test"), "a  X-Injected: 1");
}

TEST_F(URLConnectionTest, SynchronousLoadsReturnTheBodyOrTheError) {
  server_.reply("GET", "/sync", LoopbackReply::text("missing", 404));
  std::optional<HTTPURLResponse> response;
  ns::ErrorPtr error;
  auto body = URLConnection::sendSynchronousRequest(request("/sync"), &response, &error);
  ASSERT_TRUE(body);
  EXPECT_EQ(ns::stringFromData(*body), "missing");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode(), 404);
  EXPECT_FALSE(error);

  server_.reply("GET", "/sync", LoopbackReply::closed());
  body = URLConnection::sendSynchronousRequest(request("/sync"), &response, &error);
  EXPECT_FALSE(body);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ns::kURLErrorNetworkConnectionLost);
}

// Each caller drives its own transfers: loads on several threads at once, redirects included, get
// their own bodies, and a load held by the server still ends when its time-out fires elsewhere.
TEST_F(URLConnectionTest, SynchronousLoadsOnSeveralThreadsEachEndWithTheirOwnReply) {
  server_.handle("GET", "*", [](const qmtest::LoopbackRequest& r) {
    if (r.path.rfind("/moved/", 0) == 0) {
      LoopbackReply moved = LoopbackReply::text("", 302);
      moved.headers.emplace_back("Location", "/body/" + r.path.substr(7));
      return moved;
    }
    return LoopbackReply::text("reply " + r.path);
  });
  server_.reply("GET", "/slow", LoopbackReply::held());

  URLRequest slow = request("/slow");
  slow.setTimeoutInterval(5);
  ns::ErrorPtr slowError;
  std::optional<ns::Data> slowBody = ns::Data{};
  std::thread waiting([&] { slowBody = URLConnection::sendSynchronousRequest(slow, nullptr, &slowError); });

  constexpr int kThreads = 4;
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> loaders;
  for (int i = 0; i < kThreads; ++i) {
    loaders.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        ns::ErrorPtr error;
        auto body = URLConnection::sendSynchronousRequest(request("/moved/" + std::to_string(i)), nullptr, &error);
        bodies[i] += body ? ns::stringFromData(*body) + ";" : "error;";
      }
    });
  }
  for (auto& loader : loaders) loader.join();
  for (int i = 0; i < kThreads; ++i) {
    const std::string one = "reply /body/" + std::to_string(i) + ";";
    EXPECT_EQ(bodies[i], one + one + one);
  }

  ASSERT_TRUE(server_.waitForHeld(1));
  clock_->advance(5);
  waiting.join();
  EXPECT_FALSE(slowBody);
  ASSERT_TRUE(slowError);
  EXPECT_EQ(slowError->code(), ns::kURLErrorTimedOut);
  server_.releaseHeld();
}

}  // namespace

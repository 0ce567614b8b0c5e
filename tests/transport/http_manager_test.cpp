// The HTTP client against a loopback server: response cache, bodies, headers, threads, failures,
// host map, reachability status, download and upload.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "src/storage/grv_kvdb.h"
#include "src/transport/grv_http_manager.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using qmtest::LoopbackReply;
using qmtest::LoopbackRequest;

// One completion as it arrived.
struct Answer {
  std::atomic<int> count{0};
  // Starts true and is only ever cleared, so a single completion off the main thread leaves it
  // false for the rest of the test.
  std::atomic<bool> onMain{true};
  std::shared_ptr<GRVHTTPResult> result;
  ns::ErrorPtr error;

  // The returned block captures this by pointer, so each Answer must outlive its request; the
  // tests keep it on the stack and pump until count moves before it goes out of scope.
  GRVHTTPManager::CompletionBlock block() {
    return [this](const std::shared_ptr<GRVHTTPResult>& r, const ns::ErrorPtr& e) {
      if (!ns::RunLoop::isMainThread()) onMain = false;
      result = r;
      error = e;
      ++count;
    };
  }
  // Gives "(nil)" when there is no result or no data, so a missing body can be told apart from an
  // empty one.
  std::string body() const { return result && result->data() ? ns::stringFromData(*result->data()) : "(nil)"; }
};

// An owner whose selector records that it ran after the block.
class Owner : public ns::Object {
 public:
  // The selector path: it counts the calls and keeps the last error, so tests can check it saw the
  // same error pointer as the block.
  void done(const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
    calls++;
    lastHadResult = result != nullptr;
    lastError = error;
    onMain = ns::RunLoop::isMainThread();
  }
  int calls = 0;
  bool lastHadResult = false;
  bool onMain = false;
  ns::ErrorPtr lastError;
};

class HTTPManagerTest : public qmtest::MainLoopTest {
 protected:
  // The fake reachability provider is installed before the manager is reset and fetched, so the
  // manager's monitor reads the fake flags. Resetting the manager and the key-value store gives
  // each test an empty response cache.
  HTTPManagerTest() : fake_(std::make_shared<dev::FakeReachabilityFlags>()) {
    dev::ReachabilityFlagsProvider::install(fake_);
    std::filesystem::create_directories(ns::paths::temporary());
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    manager_ = GRVHTTPManager::shareInstance();
    // A catch-all handler. Each request adds a hit, and the reply text carries the method, the
    // path and the hit number. A body ending in an older number therefore came from the cache. For
    // example, "#1" on a second GET means the server was not asked again.
    server_.handle("*", "*", [this](const LoopbackRequest& request) {
      ++hits_;
      std::string path = request.path;
      if (path == "/missing") return LoopbackReply::text("not here", 404);
      return LoopbackReply::text("reply to " + request.method + " " + path + " #" + std::to_string(hits_.load()));
    });
  }
  // Resets the same singletons as the constructor and uninstalls the fake, so no state reaches the
  // next test.
  ~HTTPManagerTest() override {
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    dev::ReachabilityFlagsProvider::install(nullptr);
  }

  // A GET of path with cacheTime; pumps until it answered (or answers at once from the cache).
  void get(const std::string& path, double cacheTime, Answer& answer) {
    // The seventh argument, 1 here, is the priority that cancelOnlyExceptHighPriorityFetcher looks
    // at; only negative values survive that call.
    manager_->fetchWithURL(server_.url(path), std::nullopt, 10, std::nullopt, nullptr, cacheTime, 1, nullptr,
                           answer.block());
    // A fatal failure inside this helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(pumpUntil([&] { return answer.count.load() > 0; }));
  }

  // Before the manager, which keeps its cache store under this home.
  ns::paths::ScopedTemporaryHome home_;
  // Shared with the provider so tests can change the flags that the manager's monitor sees.
  std::shared_ptr<dev::FakeReachabilityFlags> fake_;
  std::shared_ptr<GRVHTTPManager> manager_;
  std::atomic<int> hits_{0};
  qmtest::LoopbackServer server_;
};

// The first GET stores the reply. The second GET with the same URL and cacheTime is answered
// before fetchWithURL returns. The block and the owner's selector each run once, and the server
// still has one hit.
TEST_F(HTTPManagerTest, CachedGetIsAnsweredSynchronouslyWithoutTheServer) {
  Answer first;
  get("/feed", 86400, first);
  EXPECT_EQ(first.body(), "reply to GET /feed #1");
  EXPECT_TRUE(first.result->response().has_value());

  Answer second;
  auto owner = std::make_shared<Owner>();
  auto fetcher = manager_->fetchWithURL(server_.url("/feed"), std::nullopt, 10, std::nullopt, owner, 86400, 1,
                                        GRVHTTPManager::selector(&Owner::done), second.block());
  // Answered before the method returned, with no pumping.
  EXPECT_EQ(second.count.load(), 1);
  EXPECT_EQ(owner->calls, 1);
  EXPECT_TRUE(owner->lastHadResult);
  EXPECT_EQ(second.body(), "reply to GET /feed #1");
  // A cache hit carries the stored body but no HTTP response, unlike the network reply above,
  // which has one.
  EXPECT_FALSE(second.result->response().has_value());
  EXPECT_EQ(second.error, nullptr);
  EXPECT_FALSE(fetcher->isFetching());
  EXPECT_EQ(hits_.load(), 1);
}

// Traced: cacheTime 0 twice gives hits 1 and 2 and stores "#2". A cacheTime of 60 then reads "#2"
// with no hit. A cacheTime of -1 goes to the server (hit 3) and drops the entry, so the next 60
// misses (hit 4) and stores "#4".
TEST_F(HTTPManagerTest, CacheTimeDecidesReadingStoringAndRemoving) {
  // 0 stores without reading.
  Answer a, b;
  get("/page", 0, a);
  get("/page", 0, b);
  EXPECT_EQ(hits_.load(), 2);
  EXPECT_EQ(b.body(), "reply to GET /page #2");
  Answer cached;
  get("/page", 60, cached);
  EXPECT_EQ(hits_.load(), 2);
  EXPECT_EQ(cached.body(), "reply to GET /page #2");

  // Below 0 removes the entry.
  Answer removing, afterRemoval;
  get("/page", -1, removing);
  EXPECT_EQ(hits_.load(), 3);
  get("/page", 60, afterRemoval);
  EXPECT_EQ(hits_.load(), 4);
  EXPECT_EQ(afterRemoval.body(), "reply to GET /page #4");

  // An entry expires with the clock.
  clock_->advance(61);
  Answer expired;
  get("/page", 60, expired);
  EXPECT_EQ(hits_.load(), 5);
}

// Both POSTs reach the server even with cacheTime 86400 (#1, #2), and a GET of the same URL still
// misses (#3). Each 404 also reaches the server, making 5 hits in all.
TEST_F(HTTPManagerTest, PostRepliesAndErrorRepliesNeverEnterTheCache) {
  for (int i = 0; i < 2; ++i) {
    Answer post;
    manager_->fetchWithURLPostInfo(server_.url("/api"), ns::Dictionary{{"k", "v"}}, 10, std::nullopt, nullptr, 86400,
                                   -1, nullptr, post.block());
    ASSERT_TRUE(pumpUntil([&] { return post.count.load() > 0; }));
    EXPECT_EQ(post.body(), "reply to POST /api #" + std::to_string(i + 1));
  }
  Answer getAfterPost;
  get("/api", 86400, getAfterPost);
  EXPECT_EQ(getAfterPost.body(), "reply to GET /api #3");

  for (int i = 0; i < 2; ++i) {
    Answer missing;
    get("/missing", 86400, missing);
    ASSERT_TRUE(missing.error);
    // A non-2xx status becomes an error in the fetcher status domain, with the status as its code,
    // while the body is still delivered.
    EXPECT_EQ(missing.error->domain(), kGRVHTTPFetcherStatusDomain);
    EXPECT_EQ(missing.error->code(), 404);
    EXPECT_EQ(missing.body(), "not here");
    EXPECT_TRUE(missing.onMain.load());
  }
  EXPECT_EQ(hits_.load(), 5);
}

TEST_F(HTTPManagerTest, FormBodyIsPercentEncodedInDictionaryOrder) {
  const std::string hex = "0a1b2c3d4e5f";
  // Traced: '&' becomes %26, '=' %3D, '+' %2B and the space %20. The two CJK characters become
  // their UTF-8 bytes, and the integer 3 is written as "3".
  ns::Dictionary form{{"token", hex}, {"text", "a&b=c+d 中文"}, {"ver", 3}};
  Answer answer;
  manager_->fetchWithURLPostInfo(server_.url("/form"), form, 10, std::nullopt, nullptr, -1, -1, nullptr,
                                 answer.block());
  ASSERT_TRUE(pumpUntil([&] { return answer.count.load() > 0; }));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, "token=0a1b2c3d4e5f&text=a%26b%3Dc%2Bd%20%E4%B8%AD%E6%96%87&ver=3");
  // Without caller headers the manager supplies the form content type with a UTF-8 charset.
  EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

  // The value arrives intact once the server splits the pairs and undoes the escapes.
  std::string pair = sent.body.substr(sent.body.find("text=") + 5);
  pair = pair.substr(0, pair.find('&'));
  EXPECT_EQ(ns::replacingPercentEscapes(pair), "a&b=c+d 中文");
}

// The GET carries no body, so its headers are dropped. The call with two raw bytes sends them, and
// the caller's Content-Type wins over the form type.
TEST_F(HTTPManagerTest, HeadersGoOnlyWithABody) {
  ns::HTTPHeaderFields headers{{"X-Probe", "1"}, {"Content-Type", "application/multipart-formdata"}};
  Answer get, post;
  manager_->fetchWithURL(server_.url("/h"), std::nullopt, 10, headers, nullptr, -1, 1, nullptr, get.block());
  ASSERT_TRUE(pumpUntil([&] { return get.count.load() > 0; }));
  manager_->fetchWithURL(server_.url("/h"), ns::dataFromString("\x01\x02"), 10, headers, nullptr, -1, -1, nullptr,
                         post.block());
  ASSERT_TRUE(pumpUntil([&] { return post.count.load() > 0; }));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header("X-Probe"));
  EXPECT_EQ(requests[1].header("X-Probe"), "1");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/multipart-formdata");
  EXPECT_EQ(requests[1].body, "\x01\x02");
}

TEST_F(HTTPManagerTest, TransportFailuresStillGiveAResultOnTheMainThread) {
  // The server closes the connection without replying, a failure in transport rather than an HTTP
  // status.
  server_.reply("GET", "/drop", LoopbackReply::closed());
  struct Case {
    const char* name;
    std::string url;
  };
  // One case fails at the socket and one fails before any request is built, because the URL cannot
  // be parsed.
  const Case cases[] = {
      {"connection closed", server_.url("/drop")},
      {"not a URL", "http://bad host/with spaces"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer;
    auto owner = std::make_shared<Owner>();
    auto fetcher = manager_->fetchWithURL(c.url, std::nullopt, 10, std::nullopt, owner, 86400, 1,
                                          GRVHTTPManager::selector(&Owner::done), answer.block());
    // Even an unparsable URL yields a fetcher object, and the failure arrives through the
    // callbacks.
    ASSERT_TRUE(fetcher);
    // The owner's selector runs after the block, so once it has been called the block has already
    // run exactly once.
    ASSERT_TRUE(pumpUntil([&] { return owner->calls > 0; }));
    EXPECT_EQ(answer.count.load(), 1);
    EXPECT_TRUE(answer.onMain.load());
    ASSERT_TRUE(answer.result);
    EXPECT_TRUE(answer.error);
    // The block and the selector receive the same error object, not copies with equal content.
    EXPECT_EQ(owner->lastError, answer.error);
    EXPECT_TRUE(owner->onMain);
  }
}

// Only the host in the authority is replaced. Copies of the name in the path or query stay, as do
// user info and port. The original name moves into a Host header, while an unmapped host leaves
// the URL unchanged and adds no Host header.
TEST_F(HTTPManagerTest, HostMapReplacesOnlyTheHost) {
  struct Case {
    const char* url;
    const char* mapped;  // nullptr: unchanged
  };
  const Case cases[] = {
      {"http://api.invalid/api.invalid/x?h=api.invalid", "http://10.0.0.9/api.invalid/x?h=api.invalid"},
      {"http://user@api.invalid:8080/p", "http://user@10.0.0.9:8080/p"},
      {"http://other.invalid/api.invalid", nullptr},
  };
  manager_->setHostDictionary(GRVHTTPManager::HostDictionary{{"api.invalid", "10.0.0.9"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ns::URLRequest request(*ns::URL::URLWithString(c.url));
    request.setValue("kept", "X-Other");
    auto result = manager_->addHostToRequest(request);
    EXPECT_EQ(result.url().absoluteString(), c.mapped ? c.mapped : c.url);
    EXPECT_EQ(result.valueForHTTPHeaderField("Host"), c.mapped ? std::optional<std::string>("api.invalid") : std::nullopt);
    EXPECT_EQ(result.valueForHTTPHeaderField("X-Other"), "kept");
  }

  // A live request reaches the mapped server, which sees the original host name.
  manager_->setHostDictionary(GRVHTTPManager::HostDictionary{{"mapped.invalid", "127.0.0.1"}});
  Answer answer;
  manager_->fetchWithURL("http://mapped.invalid:" + std::to_string(server_.port()) + "/m", std::nullopt, 10,
                         std::nullopt, nullptr, -1, 1, nullptr, answer.block());
  ASSERT_TRUE(pumpUntil([&] { return answer.count.load() > 0; }));
  EXPECT_EQ(answer.error, nullptr);
  ASSERT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(server_.requests()[0].header("Host"), "mapped.invalid");
}

TEST_F(HTTPManagerTest, ReachabilityStatusFollowsTheMonitor) {
  using namespace dev;
  std::vector<int> reported;
  // The change block is called on the main thread and is called again for each flag change below.
  manager_->setReachabilityStatusChangeBlock([&reported](int status) {
    EXPECT_TRUE(ns::RunLoop::isMainThread());
    reported.push_back(status);
  });
  // The monitor reports once at start.
  ASSERT_TRUE(pumpUntil([&] { return manager_->reachabilityStatus() == 1; }));
  EXPECT_TRUE(manager_->isNetWorkOK());

  struct Case {
    const char* name;
    uint32_t flags;
    int status;
    bool ok;
  };
  // Traced: reachable plus WWAN gives 2, reachable and direct gives 1, and no flags gives 0.
  // Reachable but transient and needing a connection also gives 0 and counts as not OK.
  const uint32_t R = kReachabilityFlagsReachable, W = kReachabilityFlagsIsWWAN;
  const Case cases[] = {
      {"cellular", W | R, 2, true},
      {"none", 0, 0, false},
      {"wifi", R | kReachabilityFlagsIsDirect, 1, true},
      {"transient needing a connection", R | kReachabilityFlagsTransientConnection | kReachabilityFlagsConnectionRequired,
       0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = reported.size();
    // Flags are set on the manager's own monitor reference, so only that monitor posts a change.
    fake_->setFlags(manager_->fetcherReachability()->reachabilityRef(), c.flags);
    ASSERT_TRUE(pumpUntil([&] { return reported.size() > before; }));
    EXPECT_EQ(reported.back(), c.status);
    EXPECT_EQ(manager_->reachabilityStatus(), c.status);
    EXPECT_EQ(manager_->isNetWorkOK(), c.ok);
  }

  // Another monitor's notification does not move the client's status.
  size_t before = reported.size();
  // A second monitor posts the same notification name with itself as the sender. The manager
  // ignores it, so the list of reported statuses does not grow.
  auto other = Reachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(other->startNotifier());
  std::atomic<bool> posted{false};
  // &posted serves only as the observer token, and it is removed with the same pointer below.
  ns::NotificationCenter::defaultCenter().addObserver(&posted, kReachabilityChangedNotification, other,
                                                      [&posted](const ns::Notification&) { posted = true; });
  ASSERT_TRUE(pumpUntil([&] { return posted.load(); }));
  EXPECT_EQ(reported.size(), before);
  other->stopNotifier();
  ns::NotificationCenter::defaultCenter().removeObserver(&posted);

  int heard = -1;
  // The status arrives after a short delay, so the clock is nudged forward. It is 0 because the
  // last case above left the monitor unreachable.
  manager_->networkStatus([&heard](int status) { heard = status; });
  clock_->advance(0.001);
  ASSERT_TRUE(pumpUntil([&] { return heard != -1; }));
  EXPECT_EQ(heard, 0);
}

// Returns an empty string when the file cannot be opened.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(HTTPManagerTest, DownloadResumesFromWhatIsOnDisk) {
  // The loopback server cuts the asked-for range out of the whole body itself and keeps the
  // scripted status, so a resumable reply is the whole body marked 206.
  server_.handle("GET", "/file", [](const LoopbackRequest& request) {
    // Only a Range header other than "bytes=0-" counts as a resume. A missing header takes the
    // default, so a fresh download gets 200.
    bool resumed = request.header("range").value_or("bytes=0-") != "bytes=0-";
    return LoopbackReply::text("abcdef", resumed ? 206 : 200);
  });
  struct Case {
    const char* name;
    const char* existing;  // nullptr: no file yet
    const char* path;
    const char* expected;
  };
  // Traced: "abc" on disk asks for bytes 3 onward and appends "def". "abcde" asks for byte 5
  // onward and appends "f". With no file, all six bytes come with 200.
  const Case cases[] = {
      {"resumed", "abc", "/file", "abcdef"},
      {"fresh", nullptr, "/file", "abcdef"},
      {"stale part left behind", "abcde", "/file", "abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = ns::paths::temporary() + "/download.bin";
    std::filesystem::remove(path);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // download starts.
    if (c.existing) std::ofstream(path, std::ios::binary) << c.existing;
    // Every case leaves a ".part" file holding "stale". The expected "abcdef" shows the resume
    // offset comes from the target file, not from this part file, which must be gone afterwards.
    std::ofstream(path + ".part", std::ios::binary) << "stale";
    std::atomic<int> done{0};
    ns::ErrorPtr error;
    int64_t lastDone = -1, lastTotal = -1;
    manager_->downloadWithURL(
        server_.url(c.path), std::nullopt, 10, std::nullopt, nullptr, path,
        [&](int64_t soFar, int64_t total) {
          lastDone = soFar;
          lastTotal = total;
        },
        nullptr,
        [&](const ns::ErrorPtr& e) {
          error = e;
          ++done;
        });
    ASSERT_TRUE(pumpUntil([&] { return done.load() > 0; }));
    // Google Test evaluates the streamed message only when the check fails, so error is
    // dereferenced only when it is non-null.
    EXPECT_EQ(error, nullptr) << error->description();
    EXPECT_EQ(readAll(path), c.expected);
    // Progress counts bytes already on disk. In the "abc" case only three bytes travel, yet the
    // last progress reports 6 of 6.
    EXPECT_EQ(lastDone, static_cast<int64_t>(std::string(c.expected).size()));
    EXPECT_EQ(lastTotal, lastDone);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  }
}

TEST_F(HTTPManagerTest, UploadSendsOneMultipartDocument) {
  std::string path = ns::paths::temporary() + "/up.bin";
  // The length is given because the first byte is zero and would otherwise end the string.
  std::ofstream(path, std::ios::binary) << std::string("\x00\xff", 2);
  Answer answer;
  manager_->uploadWithURL(server_.url("/up"), ns::Dictionary{{"uid", "7"}}, 10, ns::HTTPHeaderFields{{"X-A", "b"}},
                          nullptr, "pic", "a.jpg", path, nullptr, nullptr, answer.block());
  ASSERT_TRUE(pumpUntil([&] { return answer.count.load() > 0; }));
  ASSERT_EQ(server_.requestCount(), 1u);
  auto sent = server_.requests()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.header("User-Agent"), "velmor app");
  EXPECT_EQ(sent.header("X-A"), "b");
  EXPECT_EQ(sent.header("Content-Type"), "multipart/form-data; boundary=0xLhTaLbOkNdArZ");
  // The body begins with a CRLF before the first boundary. The field part comes before the file
  // part, the file's bytes are sent unchanged, and the closing boundary ends with two dashes.
  EXPECT_EQ(sent.body,
            std::string("\r\n--0xLhTaLbOkNdArZ\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7"
                                   "\r\n--0xLhTaLbOkNdArZ\r\nContent-Disposition: form-data; name=\"pic\"; "
                                   "filename=\"a.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n") +
                std::string("\x00\xff", 2) + "\r\n--0xLhTaLbOkNdArZ--\r\n");
  EXPECT_EQ(answer.body(), "reply to POST /up #1");

  // A file that cannot be read fails without sending anything.
  Answer failed;
  manager_->uploadWithURL(server_.url("/up"), std::nullopt, 10, std::nullopt, nullptr, "pic", "a.jpg",
                          path + ".absent", nullptr, nullptr, failed.block());
  ASSERT_TRUE(pumpUntil([&] { return failed.count.load() > 0; }));
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(HTTPManagerTest, CancellingSparesOnlyNegativePriorityRequests) {
  server_.reply("GET", "/slow", LoopbackReply::held());
  Answer high, low;
  // Priority -1 marks the request that survives cancelOnlyExceptHighPriorityFetcher, while the
  // second request uses priority 1.
  manager_->fetchWithURL(server_.url("/slow?high"), std::nullopt, 10, std::nullopt, nullptr, -1, -1, nullptr,
                         high.block());
  manager_->fetchWithURL(server_.url("/slow?low"), std::nullopt, 10, std::nullopt, nullptr, -1, 1, nullptr,
                         low.block());
  // Both requests must be held at the server before cancelling, or the low one might not yet be a
  // live fetcher.
  ASSERT_TRUE(server_.waitForHeld(2));
  manager_->cancelOnlyExceptHighPriorityFetcher();
  EXPECT_EQ(manager_->fetcherService()->numberOfFetchers(), 1u);
  server_.releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return high.count.load() > 0; }));
  // A cancelled fetcher never calls its completion block, even after the server releases its
  // reply.
  EXPECT_EQ(low.count.load(), 0);
}

TEST_F(HTTPManagerTest, ResultReadsItsBodyAsTextAndJSON) {
  struct Case {
    std::optional<std::string> body;
    std::optional<std::string> text;
    bool json;
  };
  // Text is the UTF-8 reading of the body. Invalid bytes and a missing body both give nullopt, and
  // only the object literal parses as JSON.
  const Case cases[] = {
      {std::string("{\"a\":1}"), std::string("{\"a\":1}"), true},
      {std::string("plain"), std::string("plain"), false},
      {std::string("\xff\xfe"), std::nullopt, false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::optional<ns::Data> data;
    if (c.body) data = ns::dataFromString(*c.body);
    auto result = GRVHTTPResult::createHTTPResultWithRequest(std::nullopt, std::nullopt, data);
    EXPECT_EQ(result->text(), c.text);
    EXPECT_EQ(!result->JSONObj().isNil(), c.json);
    // mrpText stays empty for every one of these bodies.
    EXPECT_FALSE(result->mrpText());
  }
  auto latin = GRVHTTPResult::createHTTPResultWithRequest(std::nullopt, std::nullopt, ns::dataFromString("caf\xe9"));
  // 0xE9 is é in ISO Latin-1. ASCII rejects any byte above 0x7F, so the same data gives no text.
  EXPECT_EQ(latin->textUsingStringEncoding(GRVHTTPResult::StringEncoding::ISOLatin1), "café");
  EXPECT_FALSE(latin->textUsingStringEncoding(GRVHTTPResult::StringEncoding::ASCII));
}

}  // namespace

// URL connections against servers that misbehave on purpose: replies that are not HTTP, bodies
// that inflate without end.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/url_connection.h"
#include "tests/support/compressed_body.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/raw_reply_server.h"

namespace {

using ns::URL;
using ns::URLConnection;
using ns::URLRequest;
using qmtest::LoopbackReply;
using qmtest::LoopbackServer;

// Keeps the outcome of one load: how many body bytes came, and the error.
struct Outcome : ns::URLConnectionDelegate {
  std::atomic<bool> ended{false};
  int status = 0;
  size_t received = 0;
  ns::ErrorPtr error;
  void connectionDidReceiveResponse(URLConnection&, const ns::HTTPURLResponse& r) override {
    status = r.statusCode();
    // The count restarts at every response, so only the bytes that follow the latest response are
    // counted.
    received = 0;
  }
  void connectionDidReceiveData(URLConnection&, const ns::Data& data) override { received += data.size(); }
  void connectionDidFinishLoading(URLConnection&) override { ended = true; }
  void connectionDidFailWithError(URLConnection&, const ns::ErrorPtr& e) override {
    error = e;
    ended = true;
  }
};

class HostileServerTest : public qmtest::MainLoopTest {
 protected:
  // Makes a connection that reports to outcome and pumps the main loop until outcome->ended is
  // set, with a limit of 60. A timeout only records a failed expectation, and the outcome is still
  // returned.
  std::shared_ptr<Outcome> load(const URLRequest& request, std::shared_ptr<Outcome> outcome = nullptr) {
    if (!outcome) outcome = std::make_shared<Outcome>();
    // The connection must stay alive while the loop is pumped, so it is held in a local until load
    // returns.
    auto connection = URLConnection::connectionWithRequest(request, outcome);
    EXPECT_TRUE(pumpUntil([&] { return outcome->ended.load(); }, 60));
    return outcome;
  }
  // The URL is dereferenced without a check, so url must be text that URLWithString accepts.
  static URLRequest request(const std::string& url) { return URLRequest(*URL::URLWithString(url)); }
};

TEST_F(HostileServerTest, RepliesThatAreNotHTTPAreBadServerResponses) {
  struct Case {
    const char* name;
    std::string reply;
  };
  // Each reply is sent exactly as written. The last case has 5000 header lines, no Content-Length
  // and a two-byte body.
  const Case cases[] = {
      {"status without a code", "HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\nhi"},
      {"status line cut short", "HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"},
      {"HTTP/0.9 body only", "<html>no status line at all</html>\n"},
      {"header line over 100 KB", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(110 * 1024, 'a') +
                                      "\r\nContent-Length: 2\r\n\r\nhi"},
      {"thousands of short header lines", "HTTP/1.1 200 OK\r\n" + [] {
         std::string lines;
         for (int i = 0; i < 5000; ++i) lines += "X-" + std::to_string(i) + ": v\r\n";
         return lines;
       }() + "\r\nhi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps one reply from reaching another case's connection.
    qmtest::RawReplyServer server(c.reply);
    auto outcome = load(request(server.baseURL() + "/"));
    // ASSERT_TRUE returns from the whole test, so a reply that loads without error also skips the
    // remaining cases.
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), ns::kURLErrorDomain);
    EXPECT_EQ(outcome->error->code(), ns::kURLErrorBadServerResponse) << outcome->error->description();
  }
}

TEST_F(HostileServerTest, ABodyIsBoundedAsItInflates) {
  LoopbackServer server;
  LoopbackReply bomb;
  bomb.headers = {{"Content-Type", "image/jpeg"}, {"Content-Encoding", "gzip"}};
  // The body is 256 << 20 = 268,435,456 zero bytes gzip-compressed. It is small on the wire, and
  // the test relies on the decoded size being over kDefaultMaximumResponseSize.
  bomb.body = qmtest::gzipOfZeros(size_t{256} << 20);
  server.reply("GET", "/bomb", bomb);

  auto outcome = load(request(server.url("/bomb")));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), ns::kURLErrorDataLengthExceedsMaximum);
  EXPECT_EQ(outcome->error->localizedDescription(), "resource exceeds maximum size");
  // Delivery stops before the delivered bytes pass the limit, so the delegate never sees more than
  // the maximum.
  EXPECT_LE(outcome->received, static_cast<size_t>(URLRequest::kDefaultMaximumResponseSize));

  // The limit is the request's own, and counts decoded bytes, not the bytes on the wire.
  URLRequest small = request(server.url("/bomb"));
  small.setMaximumResponseSize(100000);
  outcome = load(small);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), ns::kURLErrorDataLengthExceedsMaximum);
  EXPECT_LE(outcome->received, 100000u);

  // A decoded body exactly as long as the limit must load without error. The limit is inclusive:
  // only a body that goes over it fails.
  server.reply("GET", "/exact", LoopbackReply::text(std::string(100000, 'x')));
  URLRequest exact = request(server.url("/exact"));
  exact.setMaximumResponseSize(100000);
  outcome = load(exact);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->received, 100000u);
}

}  // namespace

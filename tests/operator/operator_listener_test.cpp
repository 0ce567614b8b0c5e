// The operator's listener against hostile clients: bodies far past the cap, in every shape a body
// can take, are refused without being held; clients that trickle half a request do not keep the
// ordinary ones waiting.
#include "operator/operator_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/operator/raw_client.h"

namespace {

using namespace std::chrono_literals;
using qmtest::RawClient;

constexpr size_t kHugeBody = size_t{300} << 20;
constexpr size_t kPiece = size_t{1} << 20;

class OperatorListenerTest : public ::testing::Test {
 protected:
  qmop::OperatorServer server_;
  qmop::OperatorListener listener_{server_};
};

enum class Shape { Announced, Chunked };

struct HugeBodyCase {
  const char* name;
  const char* method;
  Shape shape;
};

// Streams a 300 MB body piece by piece and stops once the listener answers; the reply's status.
int sendHugeBody(RawClient& client, const HugeBodyCase& c, size_t& peakGrowth) {
  std::string head = std::string(c.method) + " /api_storage.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                     "Content-Type: multipart/form-data; boundary=B\r\n";
  head += c.shape == Shape::Announced ? "Content-Length: " + std::to_string(kHugeBody) + "\r\n\r\n"
                                      : std::string("Transfer-Encoding: chunked\r\n\r\n");
  const size_t before = qmtest::residentBytes();
  peakGrowth = 0;
  const std::string piece(kPiece, 'x');
  const std::string chunk = "100000\r\n" + piece + "\r\n";
  bool sending = client.send(head);
  for (size_t sent = 0; sending && sent < kHugeBody && !client.readable(); sent += kPiece) {
    sending = client.send(c.shape == Shape::Announced ? piece : chunk);
    const size_t now = qmtest::residentBytes();
    if (now > before) peakGrowth = std::max(peakGrowth, now - before);
  }
  if (sending && c.shape == Shape::Chunked) client.send("0\r\n\r\n");
  return RawClient::status(client.readHead(30s));
}

TEST_F(OperatorListenerTest, BodiesPastTheCapAreRefusedWithoutBeingHeld) {
  const HugeBodyCase cases[] = {
      {"announced length", "POST", Shape::Announced},
      {"chunked", "POST", Shape::Chunked},
      {"chunked, not a post", "GET", Shape::Chunked},
      {"announced length, not a post", "GET", Shape::Announced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(listener_.port());
    ASSERT_TRUE(client.connected());
    size_t growth = 0;
    EXPECT_EQ(sendHugeBody(client, c, growth), 413);
    // The cap and the pieces in flight, far from the 300 MB sent.
    EXPECT_LT(growth, size_t{96} << 20);
  }
}

TEST_F(OperatorListenerTest, BodiesUnderTheCapStillArrive) {
  // A picture upload's size: answered by the server, not refused by the listener.
  const std::string body(size_t{4} << 20, 'p');
  RawClient client(listener_.port());
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("POST /contact/upload.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  const int status = RawClient::status(client.readHead(30s));
  EXPECT_NE(status, 0);
  EXPECT_NE(status, 413);
}

TEST_F(OperatorListenerTest, OrdinaryRequestsAreAnsweredWhileSlowClientsTrickle) {
  // Fifty clients each send half a request and then a byte now and then, never finishing.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawClient>(listener_.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("POST /api_storage.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& client : slow) client->send("a");
      std::this_thread::sleep_for(200ms);
    }
  });
  // Long enough for every slow client to have been taken by a worker.
  std::this_thread::sleep_for(300ms);

  RawClient ordinary(listener_.port());
  ASSERT_TRUE(ordinary.connected());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ordinary.send("GET /newestversion.do HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  const std::string head = ordinary.readHead(10s);
  const auto waited = std::chrono::steady_clock::now() - start;
  done = true;
  trickle.join();
  for (auto& client : slow) client->close();

  EXPECT_NE(RawClient::status(head), 0) << "no reply while slow clients hold connections";
  EXPECT_LT(waited, 1s);
}

}  // namespace

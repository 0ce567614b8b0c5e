// Built only under the thread checker, and expected to fail: two handlers of a loopback server
// bump one unguarded counter. Should the checker's suppressions ever hide races in our handlers
// again (they run on the HTTP library's threads, so the library is in both stacks), this probe
// passes and ctest reports it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/operator/raw_client.h"
#include "tests/support/loopback_server.h"

namespace {

TEST(HandlerRaceProbe, AnUnguardedCounterIsReported) {
  qmtest::LoopbackServer server;
  int counter = 0;
  server.handle("GET", "*", [&counter](const qmtest::LoopbackRequest&) {
    ++counter;
    return qmtest::LoopbackReply::text("ok");
  });
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&server] {
      for (int i = 0; i < 50; ++i) {
        qmtest::RawClient client(server.port());
        client.send("GET /count HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        client.readHead(std::chrono::seconds(10));
      }
    });
  }
  for (auto& client : clients) client.join();
  server.stop();
  EXPECT_GT(counter, 0);
}

}  // namespace

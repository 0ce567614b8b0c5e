// An HTTP server on 127.0.0.1 for tests: scripted replies per method and path, handler functions,
// held and delayed replies, connections closed without a reply, and a log of what it received.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmtest {

struct TlsIdentity;

// Header fields in order, repeats allowed (two Set-Cookie fields stay two).
using LoopbackHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct LoopbackRequest {
  std::string method;
  std::string path;   // as sent, without the query
  std::string query;  // the text after "?", empty when none
  LoopbackHeaders headers;
  std::string body;  // as sent, multipart form bodies included

  // The first field of that name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

// What the server does with a request.
struct LoopbackReply {
  int status = 200;
  LoopbackHeaders headers;
  std::string body;
  // Real seconds to wait before answering (cut short when the server stops).
  double delay = 0;
  // Wait until releaseHeld() or stop() before answering.
  bool hold = false;
  // Close the connection without sending anything.
  bool closeWithoutReply = false;

  static LoopbackReply text(std::string body, int status = 200) {
    LoopbackReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = {{"Content-Type", "text/plain"}};
    return reply;
  }
  static LoopbackReply held() {
    LoopbackReply reply;
    reply.hold = true;
    return reply;
  }
  static LoopbackReply closed() {
    LoopbackReply reply;
    reply.closeWithoutReply = true;
    return reply;
  }
};

// A port on 127.0.0.1 where connections are refused, the same for the whole process: it stays
// bound and is never listened on, so no server (of this test or of another running beside it)
// can take it, as one closed after use could be.
int refusedPort();

// A server listening on 127.0.0.1 at a port the system chose, from construction to stop() or
// destruction.
//
// Routes: a method ("GET", "POST", ... or "*" for any) and a path (exact, without the query, or
// "*" for any). The most specific route wins (method and path, then path, then method, then
// "*"/"*"); a request that matches none gets 404. Setting a route again replaces it.
// Threads: requests are served on the server's own threads, so handlers must be thread-safe;
// every method here may be called from any thread. Stopping releases held and delayed replies,
// waits for the server's threads and leaves nothing running.
// Replies are sent byte for byte as scripted: the server never compresses them.
class LoopbackServer {
 public:
  using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

  LoopbackServer();
  // Serves HTTPS with identity's certificate and key (see test_certificates.h).
  explicit LoopbackServer(const TlsIdentity& identity);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>", or "https://..." for a TLS server.
  std::string baseURL() const;
  // baseURL() followed by pathAndQuery ("/a?b=1").
  std::string url(std::string_view pathAndQuery) const;

  // Answers every matching request with reply.
  void reply(std::string method, std::string path, LoopbackReply reply);
  // Answers matching requests with the replies in turn; the last one repeats.
  void replies(std::string method, std::string path, std::vector<LoopbackReply> replies);
  // Lets handler answer matching requests.
  void handle(std::string method, std::string path, Handler handler);

  // Requests received so far, in arrival order (logged on arrival, before any reply).
  std::vector<LoopbackRequest> requests() const;
  size_t requestCount() const;
  // Waits until at least count requests have arrived; false after timeout real seconds.
  bool waitForRequests(size_t count, double timeout = 10) const;
  void clearRequests();

  // Replies waiting for release.
  size_t heldCount() const;
  // Waits until at least count replies are held; false after timeout real seconds.
  bool waitForHeld(size_t count, double timeout = 10) const;
  // Lets every reply held so far go.
  void releaseHeld();

  void stop();

  struct State;

 private:
  void start();
  std::shared_ptr<State> state_;
};

}  // namespace qmtest

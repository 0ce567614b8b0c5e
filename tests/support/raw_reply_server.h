// A TCP server on 127.0.0.1 that answers every request with the same bytes, exactly as given, for
// replies no HTTP library would write: broken status lines, HTTP/0.9, giant header lines.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace qmtest {

// Listens from construction to destruction on a port the system chose. Each connection gets the
// request read up to its blank line, then the reply, then is closed. One connection at a time.
class RawReplyServer {
 public:
  explicit RawReplyServer(std::string reply);
  ~RawReplyServer();
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string baseURL() const;
  int connectionCount() const { return connections_.load(); }

 private:
  void serve();

  const std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace qmtest

// A client on a bare socket, for tests that must send what no ordinary client sends: half a
// request, a body far larger than memory should hold, a body of any shape.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace qmtest {

class RawClient {
 public:
  // Connects to 127.0.0.1:port; connected() says whether it worked.
  explicit RawClient(int port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Every byte, or false once the peer stops taking them.
  bool send(std::string_view bytes);
  // Whether an answer has begun to arrive, without waiting.
  bool readable() const;
  // Reads until the head of a reply (through its blank line) has come, the peer closes or the
  // deadline passes; what arrived.
  std::string readHead(std::chrono::steady_clock::duration timeout);
  // The status of a reply head ("HTTP/1.1 413 ..."), or 0.
  static int status(std::string_view head);
  void close();

 private:
  int fd_ = -1;
};

// The resident memory of this process in bytes.
size_t residentBytes();

}  // namespace qmtest

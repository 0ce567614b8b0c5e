/*
 * Implements the bare-socket client with blocking POSIX calls on one descriptor. The constructor
 * connects a TCP socket to the loopback address. send and readHead move bytes through that
 * descriptor. close sets the descriptor to -1, which lets connected() report a failure and keeps
 * the destructor from closing it twice. readable() polls without waiting, while readHead polls for
 * whatever time is left of its deadline. residentBytes reads the process status file so tests can
 * watch memory while they stream.
 */
#include "tests/operator/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qmtest {

RawClient::RawClient(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connect closes the socket and leaves fd_ at -1, which connected() then reports; the
  // setsockopt below is skipped in that case.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
  const int on = 1;
  // Disables coalescing of small writes, so each one-byte trickle or short head leaves at once.
  if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawClient::~RawClient() { close(); }

void RawClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a peer that has closed return an error instead of raising
    // SIGPIPE, so send() answers false rather than ending the test process. A partial write drops
    // only the bytes that were taken and loops for the rest.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool RawClient::readable() const {
  pollfd entry{fd_, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

std::string RawClient::readHead(std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Each poll waits only for what remains. For example, a 10 s timeout with 9.6 s already spent
    // polls for 400 ms. A timeout, an error, or recv returning 0 on close ends the loop and
    // returns the partial head.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<size_t>(got));
  }
  return head;
}

int RawClient::status(std::string_view head) {
  // In "HTTP/1.1 413 " the digits sit at offsets 9 to 11, so a head shorter than 12 bytes or one
  // not starting with HTTP/ gives 0.
  if (head.size() < 12 || head.substr(0, 5) != "HTTP/") return 0;
  return std::atoi(std::string(head.substr(9, 3)).c_str());
}

size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel gives the figure in kB, and strtoull skips the spaces after the label. For
    // example, "VmRSS:   20480 kB" gives 20480 * 1024 = 20971520 bytes. If the line is missing,
    // the result is 0.
    if (line.rfind("VmRSS:", 0) == 0) return static_cast<size_t>(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
  }
  return 0;
}

}  // namespace qmtest

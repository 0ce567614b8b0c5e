// The loops that move the bytes of URL connections over libcurl multi handles: the network
// thread's for every asynchronous load, and those that synchronous loads drive on their callers'
// threads rather than wait for another thread to do it.
// Internal to URL loading: callers use ns::URLConnection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url_request.h"

namespace ns::detail {

// One HTTP exchange as a transfer loop performs it: no redirects followed, no cookies, no
// credentials unless given, TLS peers verified, no proxy.
struct TransferRequest {
  std::string url;  // without user information or fragment
  std::string method = "GET";
  HTTPHeaderFields headers;
  std::optional<Data> body;
  std::shared_ptr<InputStream> bodyStream;
  // Decoded body bytes accepted before the transfer fails with kURLErrorDataLengthExceedsMaximum.
  int64_t maximumBodySize = URLRequest::kDefaultMaximumResponseSize;
  // Sent as Basic credentials.
  std::optional<std::pair<std::string, std::string>> basicCredentials;
};

// Receives the events of one transfer, on the thread driving its loop, in order: at most one response
// (the final one, after any interim 1xx), data, sent-data progress, then exactly one finish,
// unless the transfer is cancelled first.
class TransferClient {
 public:
  virtual ~TransferClient() = default;
  virtual void transferReceivedResponse(int statusCode, HTTPHeaderFields headers) = 0;
  virtual void transferReceivedData(const uint8_t* bytes, size_t length) = 0;
  virtual void transferSentData(int64_t totalSent, int64_t totalExpected) = 0;
  // error is a URL-loading error, or null when the exchange completed.
  virtual void transferFinished(ErrorPtr error) = 0;
};

// See URLConnection::setTrustAnchorCertificates.
void setTrustAnchorCertificates(std::string pem);

// A libcurl multi handle, the transfers on it and the connections it keeps for reuse. Any thread
// may start and cancel; one thread at a time drives it with work() and wait().
class TransferLoop {
 public:
  TransferLoop();
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Queues the transfer; the client is held until it finishes or is cancelled. Returns its id.
  uint64_t start(TransferRequest request, std::shared_ptr<TransferClient> client);
  // Stops the transfer; its client hears nothing more once the driving thread has taken the
  // command (a callback already running completes). Unknown ids are ignored.
  void cancel(uint64_t id);
  // Transfers running or queued, until their clients have heard how they ended (for tests and
  // hosts that wait for loads to run out).
  size_t activeCount() const;
  // Transfers ever started.
  uint64_t startedCount() const;

  // On the driving thread: takes the queued commands, moves what bytes are ready and reports
  // finished transfers, without waiting.
  void work();
  // On the driving thread: sleeps until a socket is ready, wakeUp() is called, or milliseconds pass.
  void wait(int milliseconds);
  // From any thread: ends the driving thread's wait.
  void wakeUp();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The thread that drives the loop of every asynchronous load.
class NetworkThread {
 public:
  // Made, with its thread, on first use; lives for the whole process.
  static NetworkThread& shared();

  const std::shared_ptr<TransferLoop>& loop() const { return loop_; }

 private:
  NetworkThread();
  std::shared_ptr<TransferLoop> loop_;
};

}  // namespace ns::detail

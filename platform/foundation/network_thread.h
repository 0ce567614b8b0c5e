// The one thread that moves the bytes of every URL connection, over a libcurl multi handle.
// Internal to URL loading: callers use ns::URLConnection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url_request.h"

namespace ns::detail {

// One HTTP exchange as the network thread performs it: no redirects followed, no cookies, no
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

// Receives the events of one transfer, on the network thread, in order: at most one response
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

class NetworkThread {
 public:
  // Made, with its thread, on first use; lives for the whole process.
  static NetworkThread& shared();

  // Queues the transfer; the client is held until it finishes or is cancelled. Returns its id.
  uint64_t start(TransferRequest request, std::shared_ptr<TransferClient> client);
  // Stops the transfer; its client hears nothing more once the network thread has taken the
  // command (a callback already running completes). Unknown ids are ignored.
  void cancel(uint64_t id);

  // Transfers running or queued (for tests).
  size_t activeCount() const;

  struct State;

 private:
  NetworkThread();
  std::shared_ptr<State> state_;
};

}  // namespace ns::detail

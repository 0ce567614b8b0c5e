// qmop::OperatorListener: the operator's server on a real socket, for the application host: an
// HTTP listener on 127.0.0.1 at a port the system picks, which hands every request, its body
// byte for byte, to OperatorServer::handle and sends the reply back.
//
// A reply's delay is waited out (cut short when the listener stops); a held reply waits until the
// listener stops; a reply to be closed without an answer gets an empty 502 and a closed
// connection. Small replies go out without waiting for the client's delayed acknowledgements.
//
// Limits: a request body past kMaximumRequestBody is refused with 413 and never held whole; a
// client that stops sending mid-request is dropped after a couple of seconds, and many of them at
// once leave workers for the other clients.
//
// Ownership: the server is borrowed and must outlive the listener. Threads: requests are served
// on the listener's own threads; every method may be called from any thread. Failure: a port
// that cannot be bound leaves the listener stopped, with port() 0.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "operator/operator_server.h"

namespace qmop {

class OperatorListener {
 public:
  // Bytes of one request's body (a picture upload is a few MB).
  static constexpr size_t kMaximumRequestBody = size_t{16} << 20;

  explicit OperatorListener(OperatorServer& server);
  ~OperatorListener();
  OperatorListener(const OperatorListener&) = delete;
  OperatorListener& operator=(const OperatorListener&) = delete;

  // 0 when no port could be bound.
  int port() const;
  // "http://127.0.0.1:<port>".
  std::string baseURL() const;
  // Waits for the requests being served and closes the socket; idempotent.
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qmop

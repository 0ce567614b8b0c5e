// The operator's server (operator/) listening on a loopback server: every request reaches
// qmop::OperatorServer::handle, and its reply's hold, delay and close instructions are carried
// out by the loopback server. Header-only, so only tests that link the operator library see it.
#pragma once

#include "operator/operator_server.h"
#include "tests/support/loopback_server.h"

namespace qmtest {

class OperatorOnLoopback {
 public:
  OperatorOnLoopback() {
    http_.handle("*", "*", [this](const LoopbackRequest& request) {
      qmop::HTTPRequest received{request.method, request.path, request.query, request.headers, request.body};
      qmop::HTTPReply answer = operator_.handle(received);
      LoopbackReply reply;
      reply.status = answer.status;
      reply.headers = answer.headers;
      reply.body = answer.body;
      reply.delay = answer.delay;
      reply.hold = answer.hold;
      reply.closeWithoutReply = answer.closeWithoutReply;
      return reply;
    });
  }
  ~OperatorOnLoopback() { http_.stop(); }

  qmop::OperatorServer& server() { return operator_; }
  LoopbackServer& http() { return http_; }
  std::string baseURL() const { return http_.baseURL(); }

 private:
  qmop::OperatorServer operator_;
  LoopbackServer http_;
};

}  // namespace qmtest

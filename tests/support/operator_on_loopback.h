// The operator's server (operator/) listening on loopback servers: one for the MRP endpoint and the
// form API, and as many storage hosts as asked for. Every request reaches
// qmop::OperatorServer::handle, and its reply's hold, delay and close instructions are carried out
// by the loopback server. The form API decrypts with the built-in private key. Header-only, so only
// tests that link the operator library see it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "operator/operator_server.h"
#include "tests/support/loopback_server.h"
#include "tests/support/rsa_private.h"

namespace qmtest {

class OperatorOnLoopback {
 public:
  explicit OperatorOnLoopback(size_t storageHosts = 0) {
    operator_.formAPI().setDecryptor([](const std::string& hex) { return rsaDecryptHex(hex); });
    mount(http_);
    for (size_t i = 0; i < storageHosts; ++i) {
      storage_.push_back(std::make_unique<LoopbackServer>());
      mount(*storage_.back());
    }
  }
  ~OperatorOnLoopback() {
    for (auto& host : storage_) host->stop();
    http_.stop();
  }

  qmop::OperatorServer& server() { return operator_; }
  LoopbackServer& http() { return http_; }
  std::string baseURL() const { return http_.baseURL(); }
  LoopbackServer& storageHost(size_t index) { return *storage_.at(index); }
  std::vector<std::string> storageBaseURLs() const {
    std::vector<std::string> urls;
    for (const auto& host : storage_) urls.push_back(host->baseURL());
    return urls;
  }

 private:
  void mount(LoopbackServer& listener) {
    listener.handle("*", "*", [this](const LoopbackRequest& request) {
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

  qmop::OperatorServer operator_;
  LoopbackServer http_;
  std::vector<std::unique_ptr<LoopbackServer>> storage_;
};

}  // namespace qmtest

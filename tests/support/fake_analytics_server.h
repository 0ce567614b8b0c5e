// The analytics collector on 127.0.0.1: "/app_logs" takes deflated uploads, "/api/check_app_update"
// and "/check_config_update" answer update checks and online configuration. Every reply is
// scripted; by default an upload is acknowledged with {"success": "ok"}.
//
// refusedBaseURL() is an address where nothing listens, to play a primary host that is down.
// Threads: as LoopbackServer, every method from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace qmtest {

class FakeAnalyticsServer {
 public:
  static constexpr const char* kLogPath = "/app_logs";
  static constexpr const char* kUpdatePath = "/api/check_app_update";
  static constexpr const char* kConfigPath = "/check_config_update";

  FakeAnalyticsServer();

  std::string baseURL() const { return server_.baseURL(); }
  // "http://127.0.0.1:<port>" of a port just released, so connections are refused.
  static std::string refusedBaseURL();

  void setLogReply(std::string body) { server_.reply("POST", kLogPath, LoopbackReply::text(std::move(body))); }
  void setUpdateReply(std::string body) { server_.reply("POST", kUpdatePath, LoopbackReply::text(std::move(body))); }
  void setConfigReply(std::string body) { server_.reply("POST", kConfigPath, LoopbackReply::text(std::move(body))); }

  struct Received {
    LoopbackRequest request;
    // The "content=" field of the form, unescaped (an upload's body inflated first, when the HTTP
    // library has not done it already); nullopt when the body is not such a form.
    std::optional<std::string> content;
  };
  // Requests to path, in arrival order.
  std::vector<Received> received(const std::string& path) const;
  std::vector<Received> uploads() const { return received(kLogPath); }
  bool waitForRequests(size_t count, double timeout = 10) const { return server_.waitForRequests(count, timeout); }

  LoopbackServer& server() { return server_; }

 private:
  LoopbackServer server_;
};

// What a zlib stream inflates to; nullopt when it is not one.
std::optional<std::string> zlibInflate(const std::string& stream);

}  // namespace qmtest

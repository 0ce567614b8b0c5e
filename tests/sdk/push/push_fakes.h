// Fakes of the push kit's services: the push-channel REST service over HTTPS and the statistics
// endpoint "/pushlog", both on loopback servers.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/test_certificates.h"

namespace pushtest {

// A form body's fields in order, names and values percent-decoded.
using FormFields = std::vector<std::pair<std::string, std::string>>;
FormFields formFields(std::string_view body);
// The first value of name; nullopt when absent.
std::optional<std::string> formField(const FormFields& fields, std::string_view name);

// The push-channel service: answers each form with the reply set for its "method" field
// ("bind", "unbind", "settags", "deltags", "listags"); by default a success with a channel.
class FakePushService {
 public:
  explicit FakePushService(const qmtest::TlsIdentity& identity);

  std::string baseURL() const { return server_.baseURL(); }
  void setReply(const std::string& method, std::string body);
  std::vector<qmtest::LoopbackRequest> requests() const { return server_.requests(); }
  size_t requestCount() const { return server_.requestCount(); }

  static std::string successReply(const std::string& channel = "ch1");

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  // Last, so it stops before what its handler uses goes away.
  qmtest::LoopbackServer server_;
};

// The statistics endpoint: keeps every body and answers with the scripted error codes in turn
// (the last repeats; a held one waits for releaseHeld()).
class FakePushLog {
 public:
  FakePushLog();

  // host:port, for the kit's statistics host.
  std::string host() const;
  void setReplies(std::vector<std::pair<int, bool>> codesAndHolds);
  void setCode(int code) { setReplies({{code, false}}); }
  qmtest::LoopbackServer& server() { return server_; }
  std::vector<std::string> bodies() const;

  // What the kit did to a document, undone: unescape, Base64, the gzip magic back, gunzip.
  // nullopt when any step fails.
  static std::optional<std::string> undo(std::string_view body);

 private:
  qmtest::LoopbackServer server_;
};

}  // namespace pushtest

// The delegate protocols of the Pemo kit's login and session: RezidarLoginDelegate hears how one
// login ended, RezidarSessionDelegate (the application's) hears the whole session and the answers
// of the open-API calls.
//
// Every callback is optional. The kit sends one only when responds() (or, for the answers of the
// open-API calls, respondsToResponse()) says the delegate implements it, so a delegate that
// implements a few callbacks overrides those and says so. Delegates are never owned by the kit.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

class APIResponse;
class RezidarOAuth;

namespace ui {
class ViewController;
}

class RezidarLoginDelegate {
 public:
  enum class Callback {
    DidLogin,
    DidNotLogin,
    DidNotNetWork,
    GetAuthorizedPermissions,
    DidLogout,
    NeedPerformIncrAuth,
    NeedPerformReAuth,
    DidUpdate,
    FailedUpdate,
    ResponseDidReceived,
    DidSendBodyData,
    DoCloseViewController,
  };
  virtual ~RezidarLoginDelegate() = default;
  virtual bool responds(Callback /*callback*/) const { return false; }

  virtual void rezidarDidLogin() {}
  virtual void rezidarDidNotLogin(bool /*cancelled*/) {}
  virtual void rezidarDidNotNetWork() {}
  // The permissions to ask for instead of the given ones; nullopt keeps them.
  virtual std::optional<std::vector<std::string>> getAuthorizedPermissions(
      const std::vector<std::string>& /*permissions*/, const std::optional<ns::Dictionary>& /*extraParams*/) {
    return std::nullopt;
  }
};

class RezidarSessionDelegate : public RezidarLoginDelegate {
 public:
  virtual void rezidarDidLogout() {}
  virtual bool rezidarNeedPerformIncrAuth(RezidarOAuth& /*oauth*/, const std::vector<std::string>& /*permissions*/) {
    return true;
  }
  virtual bool rezidarNeedPerformReAuth(RezidarOAuth& /*oauth*/) { return true; }
  virtual void rezidarDidUpdate(RezidarOAuth& /*oauth*/) {}
  virtual void rezidarFailedUpdate(int64_t /*reason*/) {}

  // The answers of the open-API calls, each a callback of its own named by its selector
  // ("getUserInfoResponse:" ... "sendStoryResponse:", in the protocol's order). A name from
  // outside (a command of the Pemo application, a script) reaches a delegate only when it is one
  // of these.
  static const std::vector<std::string>& responseSelectors();
  static bool isResponseSelector(const std::string& selector);
  virtual bool respondsToResponse(const std::string& /*selector*/) const { return false; }
  virtual void rezidarResponse(const std::string& /*selector*/, const std::shared_ptr<APIResponse>& /*response*/) {}

  virtual void responseDidReceived(const std::shared_ptr<APIResponse>& /*response*/, const std::string& /*message*/) {}
  virtual void rezidarOAuthDidSendBodyData(RezidarOAuth& /*oauth*/, int64_t /*bytesWritten*/,
                                           int64_t /*totalBytesWritten*/, int64_t /*totalBytesExpectedToWrite*/,
                                           const ns::Value& /*userData*/) {}
  virtual void rezidarOAuthDoCloseViewController(RezidarOAuth& /*oauth*/,
                                                 const std::shared_ptr<ui::ViewController>& /*controller*/) {}
};

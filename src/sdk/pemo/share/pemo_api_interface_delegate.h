// PemoApiInterfaceDelegate: what the application gives the share interface to hear from the Pemo
// application: its requests (onReq), its answers to shares (onResp) and the online status of Pemo
// numbers (isOnlineResponse, asked only when respondsToIsOnlineResponse says so). Not owned by
// the interface. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_req.h"

class PemoApiInterfaceDelegate {
 public:
  virtual ~PemoApiInterfaceDelegate() = default;
  virtual void onReq(const std::shared_ptr<PemoBaseReq>& req) = 0;
  virtual void onResp(const std::shared_ptr<PemoBaseResp>& resp) = 0;
  virtual bool respondsToIsOnlineResponse() const { return false; }
  // Pemo number to "YES" or "NO".
  virtual void isOnlineResponse(const ns::Dictionary& /*statuses*/) {}
};

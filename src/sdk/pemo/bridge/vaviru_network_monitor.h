// VAVIRUNetworkMonitor: names the reachability of the Pemo web portal in the words the kit's
// script uses: "kVAVIRUReachbleViaWifi", "kVAVIRUReachbleViaWWAN", "kVAVIRUNotReachable".
// StartNotifyNetWork watches the portal host (a VAVIRUReachability with its notifier running) and
// answers the current status's name; a change is read and named, nothing further.
//
// The portal host is configuration: setPortalHost, else QM_PEMO_PORTAL_HOST, else a reserved name
// that never resolves. One shared monitor, made on first use. Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/sdk/pemo/reachability/vaviru_reachability.h"

class VAVIRUNetworkMonitor : public ns::Object {
  NS_DECLARE_CLASS(VAVIRUNetworkMonitor)
 public:
  ~VAVIRUNetworkMonitor() override;

  static std::shared_ptr<VAVIRUNetworkMonitor> shareInstance();
  static void resetForTesting();

  static std::string portalHost();
  static void setPortalHost(std::string host);

  // 2 "kVAVIRUReachbleViaWifi", 1 "kVAVIRUReachbleViaWWAN", anything else "kVAVIRUNotReachable".
  std::string networkStatusTransfer(int status) const;
  static std::string StartNotifyNetWork();
  void StopNotifyNetWork();
  void reachabilityChanged(const ns::Notification& notification);

  const std::shared_ptr<VAVIRUReachability>& reachHost() const { return reachHost_; }

 private:
  std::shared_ptr<VAVIRUReachability> reachHost_;
};

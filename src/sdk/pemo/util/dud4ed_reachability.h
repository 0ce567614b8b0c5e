// DUD4EDReachability: the Pemo kit's network-reachability monitor. It answers as the application's
// monitor (src/transport/reachability.h) does, from the same flags of the same provider, and posts
// the same "kReachabilityChangedNotification", but it is a type of its own: its factories make
// DUD4EDReachability monitors, and no monitor of one kind shares blocks, queue or watch with one
// of the other.
//
// Ownership: made by the factories, held by shared_ptr; a started watch keeps its monitor alive
// until stopNotifier. Threads: any. Failure: an address of an unknown family gives nullptr;
// unreadable flags answer NO, 0, "No Connection" and a flag text of dashes.
#pragma once

#include <memory>
#include <string>

#include "src/transport/reachability.h"

class DUD4EDReachability : public Reachability {
  NS_DECLARE_CLASS(DUD4EDReachability)

 public:
  static std::shared_ptr<DUD4EDReachability> reachabilityWithHostname(const std::string& hostname);
  static std::shared_ptr<DUD4EDReachability> reachabilityWithAddress(const sockaddr* address);
  // The default route (0.0.0.0).
  static std::shared_ptr<DUD4EDReachability> reachabilityForInternetConnection();
  // The link-local network (169.254.0.0).
  static std::shared_ptr<DUD4EDReachability> reachabilityForLocalWiFi();

  // initWithReachabilityRef: takes the target; reachableOnWWAN starts YES.
  explicit DUD4EDReachability(dev::ReachabilityTarget target) : Reachability(std::move(target)) {}
};

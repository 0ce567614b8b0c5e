/*
 * Each factory wraps one kind of reachability target in a DUD4EDReachability held by shared_ptr.
 * Only the address factory can fail.
 */
#include "src/sdk/pemo/util/dud4ed_reachability.h"

NS_DEFINE_CLASS(DUD4EDReachability, Reachability)

std::shared_ptr<DUD4EDReachability> DUD4EDReachability::reachabilityWithHostname(const std::string& hostname) {
  return std::make_shared<DUD4EDReachability>(dev::ReachabilityTarget::hostName(hostname));
}

std::shared_ptr<DUD4EDReachability> DUD4EDReachability::reachabilityWithAddress(const sockaddr* address) {
  auto target = dev::ReachabilityTarget::address(address);
  // An address the target cannot take yields no target, and nullptr is returned in place of a
  // monitor that has nothing to watch.
  if (!target) return nullptr;
  return std::make_shared<DUD4EDReachability>(std::move(*target));
}

std::shared_ptr<DUD4EDReachability> DUD4EDReachability::reachabilityForInternetConnection() {
  return std::make_shared<DUD4EDReachability>(dev::ReachabilityTarget::internetConnection());
}

std::shared_ptr<DUD4EDReachability> DUD4EDReachability::reachabilityForLocalWiFi() {
  return std::make_shared<DUD4EDReachability>(dev::ReachabilityTarget::localWiFi());
}

/*
 * Keeps one shared monitor and one host setting in function-local statics, which resetForTesting
 * clears together. StartNotifyNetWork drops any earlier observer and notifier, builds a fresh
 * VAVIRUReachability for portalHost(), starts it, subscribes the shared monitor to that probe's
 * change notification, and answers the current status's name. The destructor removes the
 * subscription and stops the notifier.
 */
#include "src/sdk/pemo/bridge/vaviru_network_monitor.h"

#include <cstdlib>

NS_DEFINE_CLASS(VAVIRUNetworkMonitor, ns::Object)

namespace {

std::shared_ptr<VAVIRUNetworkMonitor>& shared() {
  static std::shared_ptr<VAVIRUNetworkMonitor> monitor;
  return monitor;
}

std::string& configuredHost() {
  static std::string host;
  return host;
}

}  // namespace

VAVIRUNetworkMonitor::~VAVIRUNetworkMonitor() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (reachHost_) reachHost_->stopNotifier();
}

std::shared_ptr<VAVIRUNetworkMonitor> VAVIRUNetworkMonitor::shareInstance() {
  if (!shared()) shared() = std::make_shared<VAVIRUNetworkMonitor>();
  return shared();
}

void VAVIRUNetworkMonitor::resetForTesting() {
  shared().reset();
  configuredHost().clear();
}

std::string VAVIRUNetworkMonitor::portalHost() {
  if (!configuredHost().empty()) return configuredHost();
  const char* fromEnvironment = std::getenv("QM_PEMO_PORTAL_HOST");
  // A host given to setPortalHost wins over the environment; an unset or empty variable falls
  // through to the fallback name.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "portal.pemo.invalid";
}

void VAVIRUNetworkMonitor::setPortalHost(std::string host) { configuredHost() = std::move(host); }

std::string VAVIRUNetworkMonitor::networkStatusTransfer(int status) const {
  switch (status) {
    case VAVIRUReachableViaWiFi: return "kVAVIRUReachbleViaWifi";
    case VAVIRUReachableViaWWAN: return "kVAVIRUReachbleViaWWAN";
    default: return "kVAVIRUNotReachable";
  }
}

std::string VAVIRUNetworkMonitor::StartNotifyNetWork() {
  auto monitor = shareInstance();
  monitor->StopNotifyNetWork();
  if (monitor->reachHost_) monitor->reachHost_->stopNotifier();
  monitor->reachHost_ = VAVIRUReachability::reachabilityWithHostName(portalHost());
  // A probe that could not be made, or whose notifier would not start, answers the not-reachable
  // name without subscribing; in the second case reachHost_ still holds the probe.
  if (!monitor->reachHost_ || !monitor->reachHost_->startNotifier()) return "kVAVIRUNotReachable";
  std::weak_ptr<VAVIRUNetworkMonitor> weak = monitor;
  ns::NotificationCenter::defaultCenter().addObserver(
      monitor.get(), kVAVIRUReachabilityChangedNotification, monitor->reachHost_,
      [weak](const ns::Notification& notification) {
        // The weak capture keeps the notification centre from holding the shared monitor alive
        // after resetForTesting drops it.
        if (auto me = weak.lock()) me->reachabilityChanged(notification);
      });
  return monitor->networkStatusTransfer(monitor->reachHost_->currentReachabilityStatus());
}

void VAVIRUNetworkMonitor::StopNotifyNetWork() {
  ns::NotificationCenter::defaultCenter().removeObserver(this, kVAVIRUReachabilityChangedNotification);
}

void VAVIRUNetworkMonitor::reachabilityChanged(const ns::Notification& notification) {
  auto reachability = notification.object.objectAs<VAVIRUReachability>();
  if (reachability) networkStatusTransfer(reachability->currentReachabilityStatus());
}

// Reachability: a monitor of whether one host name or one address can be reached, and over which
// kind of network, answered from the reachability flags of dev::ReachabilityFlagsProvider.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/object.h"

struct sockaddr;

// Posted on the main queue after every change a running notifier sees; the object is the monitor.
inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

// What currentReachabilityStatus answers.
enum NetworkStatus : int {
  NotReachable = 0,
  ReachableViaWWAN = 1,
  ReachableViaWiFi = 2,
};

// One monitored target. Queries read the flags afresh from the installed provider on the caller's
// thread; flags that cannot be read make every query answer false, 0 or the empty flag set.
//
// The notifier (startNotifier .. stopNotifier) reports the flags once as soon as it starts, then
// every change: each report runs the reachable or unreachable block on the monitor's private
// serial queue, then posts kReachabilityChangedNotification on the main queue.
// Ownership: made by the factories and held by shared_ptr. A running notifier keeps its monitor
// alive (reachabilityObject) until stopNotifier. Blocks are to be set before the notifier starts.
// Threads: queries and the notifier calls may come from any thread.
// Failure: the factories never fail on Linux (a target is only a name); startNotifier answers
// false for a monitor that is not held by a shared_ptr.
class Reachability : public ns::Object {
  NS_DECLARE_CLASS(Reachability)

 public:
  using NetworkReachable = std::function<void(Reachability& reachability)>;
  using NetworkUnreachable = std::function<void(Reachability& reachability)>;

  // The label of every monitor's private queue.
  static constexpr const char* kSerialQueueLabel = "com.velmor.reachability";

  static std::shared_ptr<Reachability> reachabilityWithHostname(const std::string& hostname);
  static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostname) {
    return reachabilityWithHostname(hostname);
  }
  // nullptr for a null address or a family other than IPv4 and IPv6.
  static std::shared_ptr<Reachability> reachabilityWithAddress(const sockaddr* address);
  // The default route (0.0.0.0).
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  // The link-local network (169.254.0.0).
  static std::shared_ptr<Reachability> reachabilityForLocalWiFi();

  // initWithReachabilityRef: the target takes the place of the platform reference.
  explicit Reachability(dev::ReachabilityTarget target);
  ~Reachability() override;

  const dev::ReachabilityTarget& reachabilityRef() const { return target_; }

  bool reachableOnWWAN() const { return reachableOnWWAN_; }
  void setReachableOnWWAN(bool value) { reachableOnWWAN_ = value; }
  NetworkReachable reachableBlock() const;
  void setReachableBlock(NetworkReachable block);
  NetworkUnreachable unreachableBlock() const;
  void setUnreachableBlock(NetworkUnreachable block);

  // Whether the notifier runs (the monitor then holds itself).
  bool isNotifying() const;
  bool startNotifier();
  // Harmless when the notifier is not running.
  void stopNotifier();

  // --- Questions about given flags, shared by every monitor of the system.
  bool isReachableWithFlags(uint32_t flags) const;
  // "%c%c %c%c%c%c%c%c%c": W R, blank, c t i C D l d, a "-" for each clear bit.
  static std::string flagsDescription(uint32_t flags);
  // The flags of target from the installed provider; nullopt when unreadable.
  static std::optional<uint32_t> readFlags(const dev::ReachabilityTarget& target);

  // --- Questions about the current flags.
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  NetworkStatus currentReachabilityStatus() const;
  uint32_t reachabilityFlags() const;
  // "Cellular", "WiFi" or "No Connection", through the main bundle's string table.
  std::string currentReachabilityString() const;
  std::string currentReachabilityFlags() const;

  // "<Reachability: 0x...>".
  std::string description() const override;

 protected:
  // One report of the notifier, on the private queue: the block, then the notification.
  virtual void reachabilityChanged(uint32_t flags);
  // The name posted after each report.
  virtual const char* changedNotificationName() const { return kReachabilityChangedNotification; }

 private:
  dev::ReachabilityTarget target_;
  bool reachableOnWWAN_ = true;

  mutable std::mutex mutex_;
  NetworkReachable reachableBlock_;
  NetworkUnreachable unreachableBlock_;
  std::shared_ptr<ns::dispatch::Queue> reachabilitySerialQueue_;
  std::shared_ptr<Reachability> reachabilityObject_;
  std::shared_ptr<dev::ReachabilityFlagsProvider> provider_;
  uint64_t callbackToken_ = 0;
};

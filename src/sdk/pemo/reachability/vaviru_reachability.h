// VAVIRUReachability: the Pemo kit's watch on whether a host name or an IPv4 address can be
// reached, and over which network, answered from the device's reachability flags
// (dev::ReachabilityFlagsProvider). It shares only that flags source with the application's
// monitor (src/transport/reachability.h): its status rules and its notification are its own.
//
// Queries read the flags afresh on every call; flags that cannot be read count as none. An
// instance made without a target (initWithReachabilityRef with nothing) answers every query with
// its failure value and logs the misuse.
//
// The notifier (startNotifier .. stopNotifier) hears each change of the target's flags and posts
// kVAVIRUReachabilityChangedNotification, the instance as object, on the run loop of the thread
// that started it: at once when the change is seen on that thread, else on its next turn. A
// running notifier does not keep the instance alive; destroying it stops the notifier.
// Ownership: made by the factories and held by shared_ptr. Threads: queries from any thread; the
// notifier from a thread that runs its run loop (the main thread in the kit).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/object.h"

struct sockaddr;

namespace ns {
class RunLoop;
}

inline constexpr const char* kVAVIRUReachabilityChangedNotification = "VAVIRUReachabilityChangedNotification";

enum VAVIRUNetworkStatus : int {
  VAVIRUNotReachable = 0,
  VAVIRUReachableViaWWAN = 1,
  VAVIRUReachableViaWiFi = 2,
};

class VAVIRUReachability : public ns::Object {
  NS_DECLARE_CLASS(VAVIRUReachability)
 public:
  static constexpr const char* kInternetConnectionKey = "VAVIRUInternetConnection";
  static constexpr const char* kLocalWiFiConnectionKey = "VAVIRULocalWiFiConnection";

  // nullptr for an empty name.
  static std::shared_ptr<VAVIRUReachability> reachabilityWithHostName(const std::string& hostName);
  // nullptr for a null address or one that is not IPv4.
  static std::shared_ptr<VAVIRUReachability> reachabilityWithAddress(const sockaddr* address);
  static std::shared_ptr<VAVIRUReachability> reachabilityForInternetConnection();
  static std::shared_ptr<VAVIRUReachability> reachabilityForLocalWiFi();
  // The four bytes of an IPv4 address as it is stored (network order), dotted, each 0 to 255.
  static std::string makeAddressKey(uint32_t address);

  // initWithReachabilityRef: the target stands for the platform's reference.
  explicit VAVIRUReachability(std::optional<dev::ReachabilityTarget> reachabilityRef = std::nullopt);
  ~VAVIRUReachability() override;

  std::string key() const;
  void setKey(std::string key);

  // false without a target or when the instance is not held by a shared_ptr.
  bool startNotifier();
  void stopNotifier();

  // Keys equal.
  bool isEqual(const ns::Object& other) const override;
  size_t hash() const override;

  VAVIRUNetworkStatus currentReachabilityStatus() const;
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  uint32_t reachabilityFlags() const;
  VAVIRUNetworkStatus networkStatusForFlags(uint32_t flags) const;

 private:
  // The flags now (0 when unreadable); nullopt, with the misuse logged, without a target.
  std::optional<uint32_t> readFlags(const char* caller) const;
  void postChanged();

  const std::optional<dev::ReachabilityTarget> reachabilityRef_;
  mutable std::mutex mutex_;
  std::string key_;
  std::shared_ptr<dev::ReachabilityFlagsProvider> provider_;
  uint64_t callbackToken_ = 0;
  uint64_t notifierGeneration_ = 0;
};

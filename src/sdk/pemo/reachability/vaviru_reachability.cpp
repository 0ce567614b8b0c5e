/*
 * Wraps an optional reachability target together with a key that names it, answers status queries
 * by reading the target's current flags from dev::ReachabilityFlagsProvider, and runs a notifier
 * that posts a change notification. The factories set the key to the host name, the dotted IPv4
 * address or one of the two fixed keys, and equality, hashing and the local Wi-Fi rule in
 * networkStatusForFlags all go by that key. startNotifier registers a provider callback that hops
 * to the starting thread's run loop. A generation counter and the callback token, both guarded by
 * mutex_, let stopNotifier and a restart drop deliveries already queued.
 */
#include "src/sdk/pemo/reachability/vaviru_reachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

NS_DEFINE_CLASS(VAVIRUReachability, ns::Object)

using dev::ReachabilityTarget;

// The key is the host name itself, so two instances made for the same name compare equal and hash
// alike.
std::shared_ptr<VAVIRUReachability> VAVIRUReachability::reachabilityWithHostName(const std::string& hostName) {
  if (hostName.empty()) return nullptr;
  auto reachability = std::make_shared<VAVIRUReachability>(ReachabilityTarget::hostName(hostName));
  reachability->setKey(hostName);
  return reachability;
}

std::shared_ptr<VAVIRUReachability> VAVIRUReachability::reachabilityWithAddress(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return nullptr;
  auto target = ReachabilityTarget::address(address);
  if (!target) return nullptr;
  auto reachability = std::make_shared<VAVIRUReachability>(std::move(*target));
  reachability->setKey(makeAddressKey(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
  return reachability;
}

std::shared_ptr<VAVIRUReachability> VAVIRUReachability::reachabilityForInternetConnection() {
  auto reachability = std::make_shared<VAVIRUReachability>(ReachabilityTarget::internetConnection());
  reachability->setKey(kInternetConnectionKey);
  return reachability;
}

std::shared_ptr<VAVIRUReachability> VAVIRUReachability::reachabilityForLocalWiFi() {
  auto reachability = std::make_shared<VAVIRUReachability>(ReachabilityTarget::localWiFi());
  reachability->setKey(kLocalWiFiConnectionKey);
  return reachability;
}

std::string VAVIRUReachability::makeAddressKey(uint32_t address) {
  // Bytes read as unsigned, so 192.168.1.1 does not print as negative numbers.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

VAVIRUReachability::VAVIRUReachability(std::optional<ReachabilityTarget> reachabilityRef)
    : reachabilityRef_(std::move(reachabilityRef)) {}

// Removes the provider callback; a delivery still queued then fails to lock its weak pointer and
// posts nothing.
VAVIRUReachability::~VAVIRUReachability() { stopNotifier(); }

std::string VAVIRUReachability::key() const {
  std::lock_guard lock(mutex_);
  return key_;
}

void VAVIRUReachability::setKey(std::string key) {
  std::lock_guard lock(mutex_);
  key_ = std::move(key);
}

bool VAVIRUReachability::startNotifier() {
  if (!reachabilityRef_) return false;
  // Fails for an instance not owned by a shared_ptr, since the callback and postChanged need
  // shared ownership.
  auto self = std::static_pointer_cast<VAVIRUReachability>(weak_from_this().lock());
  if (!self) return false;
  // Stopping first leaves at most one live callback per instance.
  stopNotifier();
  std::weak_ptr<VAVIRUReachability> weak = self;
  // Both are captured weakly: the callback keeps neither the instance nor the loop alive, and a
  // change seen after the loop is gone is dropped.
  std::weak_ptr<ns::RunLoop> weakLoop = ns::RunLoop::current().shared_from_this();
  auto provider = dev::ReachabilityFlagsProvider::current();
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    generation = ++notifierGeneration_;
    // The provider used to register is kept so that stopNotifier removes the token from that same
    // provider.
    provider_ = provider;
  }
  // The flags argument is ignored, because listeners query afresh. A delivery that runs before the
  // token is stored below sees callbackToken_ == 0 and is dropped.
  const uint64_t token = provider->addChangeCallback(*reachabilityRef_, [weak, weakLoop, generation](uint32_t) {
    auto loop = weakLoop.lock();
    if (!loop) return;
    auto deliver = [weak, generation] {
      auto me = weak.lock();
      if (!me) return;
      {
        std::lock_guard lock(me->mutex_);
        // A stopped (or restarted) notifier never posts a change it heard before.
        if (me->notifierGeneration_ != generation || me->callbackToken_ == 0) return;
      }
      me->postChanged();
    };
    if (loop->isCurrent()) {
      deliver();
    } else {
      loop->perform(std::move(deliver));
    }
  });
  std::lock_guard lock(mutex_);
  callbackToken_ = token;
  return true;
}

void VAVIRUReachability::stopNotifier() {
  std::shared_ptr<dev::ReachabilityFlagsProvider> provider;
  uint64_t token;
  {
    // The token and provider are taken under the lock, and removeChangeCallback runs after it is
    // released, so the provider is never called while mutex_ is held.
    std::lock_guard lock(mutex_);
    provider = std::move(provider_);
    token = std::exchange(callbackToken_, 0);
    // Bumped even when no notifier runs, so deliveries queued by any earlier start fail the
    // generation check. A repeated call finds no provider and removes nothing.
    ++notifierGeneration_;
  }
  if (provider && token) provider->removeChangeCallback(token);
}

void VAVIRUReachability::postChanged() {
  // Runs only from deliver, which holds a shared_ptr to the instance, so shared_from_this has an
  // owner.
  ns::NotificationCenter::defaultCenter().postNotificationName(kVAVIRUReachabilityChangedNotification,
                                                               ns::Value(shared_from_this()));
}

// Only the keys are compared, never the targets.
bool VAVIRUReachability::isEqual(const ns::Object& other) const {
  auto* reachability = dynamic_cast<const VAVIRUReachability*>(&other);
  return reachability && reachability->key() == key();
}

size_t VAVIRUReachability::hash() const { return std::hash<std::string>()(key()); }

std::optional<uint32_t> VAVIRUReachability::readFlags(const char* caller) const {
  if (!reachabilityRef_) {
    // A programming error on the platform; here it is logged and answered as no network.
    ns::logf("%s called with NULL reachabilityRef", caller);
    return std::nullopt;
  }
  // Reads through the current provider, not the provider_ kept by the notifier.
  return dev::ReachabilityFlagsProvider::current()->flags(*reachabilityRef_);
}

VAVIRUNetworkStatus VAVIRUReachability::currentReachabilityStatus() const {
  auto flags = readFlags("currentReachabilityStatus");
  // A missing target yields VAVIRUNotReachable.
  return flags ? networkStatusForFlags(*flags) : VAVIRUNotReachable;
}

bool VAVIRUReachability::isReachable() const {
  auto flags = readFlags("isReachable");
  return flags && networkStatusForFlags(*flags) != VAVIRUNotReachable;
}

bool VAVIRUReachability::isReachableViaWWAN() const {
  auto flags = readFlags("isReachableViaWWAN");
  return flags && networkStatusForFlags(*flags) == VAVIRUReachableViaWWAN;
}

bool VAVIRUReachability::isReachableViaWiFi() const {
  auto flags = readFlags("isReachableViaWiFi");
  return flags && networkStatusForFlags(*flags) == VAVIRUReachableViaWiFi;
}

bool VAVIRUReachability::isConnectionRequired() const {
  // Missing flags become 0, so the answer is false.
  return readFlags("isConnectionRequired").value_or(0) & dev::kReachabilityFlagsConnectionRequired;
}

bool VAVIRUReachability::isConnectionOnDemand() const {
  // The caller text is only used in the log line.
  const uint32_t flags = readFlags("isConnectionIsOnDemand").value_or(0);
  // Connection-required must be set together with either on-traffic or on-demand.
  return (flags & dev::kReachabilityFlagsConnectionRequired) &&
         (flags & (dev::kReachabilityFlagsConnectionOnTraffic | dev::kReachabilityFlagsConnectionOnDemand));
}

bool VAVIRUReachability::isInterventionRequired() const {
  const uint32_t flags = readFlags("isInterventionRequired").value_or(0);
  return (flags & dev::kReachabilityFlagsConnectionRequired) && (flags & dev::kReachabilityFlagsInterventionRequired);
}

uint32_t VAVIRUReachability::reachabilityFlags() const { return readFlags("reachabilityFlags").value_or(0); }

VAVIRUNetworkStatus VAVIRUReachability::networkStatusForFlags(uint32_t flags) const {
  using namespace dev;
  // Without the reachable bit the answer is always not reachable, whatever else is set.
  if (!(flags & kReachabilityFlagsReachable)) return VAVIRUNotReachable;
  // For the local Wi-Fi instance only the direct bit counts: reachable|direct gives Wi-Fi, and
  // reachable alone gives not reachable.
  if (key() == kLocalWiFiConnectionKey) {
    return (flags & kReachabilityFlagsIsDirect) ? VAVIRUReachableViaWiFi : VAVIRUNotReachable;
  }
  // The WWAN bit wins over every remaining rule.
  if (flags & kReachabilityFlagsIsWWAN) return VAVIRUReachableViaWWAN;
  // The remaining bits decide the case, e.g. reachable|local|direct leaves 0.
  const uint32_t rest = flags & ~(kReachabilityFlagsReachable | kReachabilityFlagsIsLocalAddress | kReachabilityFlagsIsDirect);
  // Exactly connection-required plus transient, e.g. reachable|connection-required|transient,
  // counts as not reachable.
  if (rest == (kReachabilityFlagsConnectionRequired | kReachabilityFlagsTransientConnection)) return VAVIRUNotReachable;
  if (rest & kReachabilityFlagsTransientConnection) return VAVIRUReachableViaWiFi;
  // Plain reachable, with at most local and direct added, is Wi-Fi.
  if (rest == 0) return VAVIRUReachableViaWiFi;
  // The remaining bits without transient: connection-required gives Wi-Fi, while e.g.
  // reachable|intervention-required alone gives not reachable.
  return (rest & kReachabilityFlagsConnectionRequired) ? VAVIRUReachableViaWiFi : VAVIRUNotReachable;
}

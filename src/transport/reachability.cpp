/*
 * Monitors one reachability target: each query reads the target's flags afresh from the installed
 * ReachabilityFlagsProvider, while the notifier registers a change callback with that provider.
 * The callback moves each reading onto a private serial queue, where the reachable or unreachable
 * block runs, and a change notification is then posted on the main queue. startNotifier and
 * stopNotifier share the mutex-guarded queue, provider, callback token and self-reference.
 * stopNotifier swaps them out under the lock and unregisters the callback after releasing it.
 * isReachableWithFlags decides reachable versus unreachable for the notifier and for
 * currentReachabilityStatus alike.
 */
#include "src/transport/reachability.h"

#include <cinttypes>
#include <cstdio>

#include "platform/foundation/bundle.h"
#include "platform/foundation/notification_center.h"

NS_DEFINE_CLASS(Reachability, ns::Object)

using namespace dev;

std::shared_ptr<Reachability> Reachability::reachabilityWithHostname(const std::string& hostname) {
  return std::make_shared<Reachability>(ReachabilityTarget::hostName(hostname));
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const sockaddr* address) {
  auto target = ReachabilityTarget::address(address);
  // ReachabilityTarget::address answers an empty optional for an address it cannot hold, and that
  // becomes nullptr here instead of a monitor.
  if (!target) return nullptr;
  return std::make_shared<Reachability>(std::move(*target));
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return std::make_shared<Reachability>(ReachabilityTarget::internetConnection());
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
  return std::make_shared<Reachability>(ReachabilityTarget::localWiFi());
}

Reachability::Reachability(ReachabilityTarget target) : target_(std::move(target)) {}

Reachability::~Reachability() {
  // A running notifier holds the monitor, so only a monitor whose notifier never ran (or was
  // stopped) gets here; the callback may still be registered if the holder let go mid-start.
  std::shared_ptr<ReachabilityFlagsProvider> provider;
  uint64_t token = 0;
  {
    // As in stopNotifier, the fields are moved out under the lock and the callback is removed only
    // after the lock is released.
    std::lock_guard lock(mutex_);
    provider = std::move(provider_);
    token = callbackToken_;
    reachableBlock_ = nullptr;
    unreachableBlock_ = nullptr;
  }
  if (provider && token) provider->removeChangeCallback(token);
}

Reachability::NetworkReachable Reachability::reachableBlock() const {
  std::lock_guard lock(mutex_);
  return reachableBlock_;
}

void Reachability::setReachableBlock(NetworkReachable block) {
  std::lock_guard lock(mutex_);
  reachableBlock_ = std::move(block);
}

Reachability::NetworkUnreachable Reachability::unreachableBlock() const {
  std::lock_guard lock(mutex_);
  return unreachableBlock_;
}

void Reachability::setUnreachableBlock(NetworkUnreachable block) {
  std::lock_guard lock(mutex_);
  unreachableBlock_ = std::move(block);
}

bool Reachability::isNotifying() const {
  std::lock_guard lock(mutex_);
  return reachabilityObject_ != nullptr;
}

bool Reachability::startNotifier() {
  // weak_from_this is empty when no shared_ptr owns the monitor, which is the only case where
  // startNotifier answers false.
  auto self = std::static_pointer_cast<Reachability>(weak_from_this().lock());
  if (!self) return false;
  std::shared_ptr<ns::dispatch::Queue> queue;
  {
    std::lock_guard lock(mutex_);
    // A second start while the notifier is running answers true and registers nothing more.
    if (reachabilityObject_) return true;
    // The self-reference keeps the monitor alive while the provider can still call back;
    // stopNotifier is what drops it.
    reachabilityObject_ = self;
    reachabilitySerialQueue_ = ns::dispatch::createSerialQueue(kSerialQueueLabel);
    queue = reachabilitySerialQueue_;
    // The provider is captured once, so the callback is later removed from the same provider that
    // received it.
    provider_ = ReachabilityFlagsProvider::current();
  }
  // Reports from a queue that has since been replaced (stop, then start again) are dropped, so a
  // stopped notifier never reports late.
  std::weak_ptr<Reachability> weak = self;
  // report can be called from any provider thread; it only queues work, and it reaches the monitor
  // through a weak pointer so a queued report cannot keep the monitor alive.
  auto report = [weak, queue](uint32_t flags) {
    queue->async([weak, queue, flags] {
      auto me = weak.lock();
      if (!me) return;
      {
        std::lock_guard lock(me->mutex_);
        if (me->reachabilitySerialQueue_ != queue) return;
      }
      me->reachabilityChanged(flags);
    });
  };
  std::shared_ptr<ReachabilityFlagsProvider> provider;
  {
    std::lock_guard lock(mutex_);
    provider = provider_;
  }
  // The token names this registration; stopNotifier and the destructor treat 0 as no registration.
  uint64_t token = provider->addChangeCallback(target_, report);
  {
    std::lock_guard lock(mutex_);
    callbackToken_ = token;
  }
  // Callers that ask for the status right after starting get a real answer soon.
  report(provider->flags(target_).value_or(0));
  return true;
}

void Reachability::stopNotifier() {
  std::shared_ptr<ReachabilityFlagsProvider> provider;
  std::shared_ptr<Reachability> keep;
  uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    // Everything is swapped out under the lock, so a concurrent start sees a stopped monitor, and
    // removeChangeCallback runs without the lock held.
    provider = std::move(provider_);
    token = callbackToken_;
    callbackToken_ = 0;
    // Clearing the queue makes each report already queued fail the queue comparison in
    // startNotifier's report and return without effect.
    reachabilitySerialQueue_.reset();
    keep = std::move(reachabilityObject_);
  }
  if (provider && token) provider->removeChangeCallback(token);
  // keep releases the monitor's hold on itself only here, after the lock is gone.
}

void Reachability::reachabilityChanged(uint32_t flags) {
  if (isReachableWithFlags(flags)) {
    // The accessors copy each block under the lock, so the block runs with the mutex released and
    // may set blocks without deadlock.
    if (auto block = reachableBlock()) block(*this);
  } else {
    if (auto block = unreachableBlock()) block(*this);
  }
  // The posted closure holds a shared_ptr, so the monitor stays alive until the notification is
  // posted; the report calling this holds one as well, as shared_from_this requires.
  auto self = std::static_pointer_cast<Reachability>(shared_from_this());
  std::string name = changedNotificationName();
  ns::dispatch::mainQueue()->async([self, name] {
    ns::NotificationCenter::defaultCenter().postNotificationName(name, ns::Value(self));
  });
}

bool Reachability::isReachableWithFlags(uint32_t flags) const {
  // Reachable plus ConnectionRequired alone still counts as reachable, but adding
  // TransientConnection makes it false; with reachableOnWWAN_ false, Reachable plus IsWWAN is
  // false too.
  if (!(flags & kReachabilityFlagsReachable)) return false;
  constexpr uint32_t kTransientAndRequired = kReachabilityFlagsTransientConnection | kReachabilityFlagsConnectionRequired;
  if ((flags & kTransientAndRequired) == kTransientAndRequired) return false;
  if ((flags & kReachabilityFlagsIsWWAN) && !reachableOnWWAN_) return false;
  return true;
}

std::string Reachability::flagsDescription(uint32_t flags) {
  // Each bit gives its letter or '-'; for example, flags with only Reachable and IsDirect set give
  // "-R ------d".
  auto bit = [flags](uint32_t mask, char letter) { return (flags & mask) ? letter : '-'; };
  std::string text;
  text += bit(kReachabilityFlagsIsWWAN, 'W');
  text += bit(kReachabilityFlagsReachable, 'R');
  text += ' ';
  text += bit(kReachabilityFlagsConnectionRequired, 'c');
  text += bit(kReachabilityFlagsTransientConnection, 't');
  text += bit(kReachabilityFlagsInterventionRequired, 'i');
  text += bit(kReachabilityFlagsConnectionOnTraffic, 'C');
  text += bit(kReachabilityFlagsConnectionOnDemand, 'D');
  text += bit(kReachabilityFlagsIsLocalAddress, 'l');
  text += bit(kReachabilityFlagsIsDirect, 'd');
  return text;
}

std::optional<uint32_t> Reachability::readFlags(const ReachabilityTarget& target) {
  return ReachabilityFlagsProvider::current()->flags(target);
}

bool Reachability::isReachable() const {
  auto flags = readFlags(target_);
  return flags && isReachableWithFlags(*flags);
}

bool Reachability::isReachableViaWWAN() const {
  auto flags = readFlags(target_);
  // Unlike isReachable, these two test only the Reachable and IsWWAN bits, so neither
  // reachableOnWWAN_ nor the transient rule affects them.
  return flags && (*flags & kReachabilityFlagsReachable) && (*flags & kReachabilityFlagsIsWWAN);
}

bool Reachability::isReachableViaWiFi() const {
  auto flags = readFlags(target_);
  return flags && (*flags & kReachabilityFlagsReachable) && !(*flags & kReachabilityFlagsIsWWAN);
}

bool Reachability::isConnectionRequired() const {
  // Unreadable flags count as 0 here, so this method and the two after it answer false.
  return reachabilityFlags() & kReachabilityFlagsConnectionRequired;
}

bool Reachability::isConnectionOnDemand() const {
  uint32_t flags = reachabilityFlags();
  // Both must hold: ConnectionRequired, and at least one of ConnectionOnTraffic or
  // ConnectionOnDemand.
  return (flags & kReachabilityFlagsConnectionRequired) &&
         (flags & (kReachabilityFlagsConnectionOnTraffic | kReachabilityFlagsConnectionOnDemand));
}

bool Reachability::isInterventionRequired() const {
  uint32_t flags = reachabilityFlags();
  return (flags & kReachabilityFlagsConnectionRequired) && (flags & kReachabilityFlagsInterventionRequired);
}

NetworkStatus Reachability::currentReachabilityStatus() const {
  // One reading answers all three questions, so a change in between cannot mix two states.
  auto flags = readFlags(target_);
  if (!flags || !isReachableWithFlags(*flags)) return NotReachable;
  // Any reachable reading without IsWWAN is reported as WiFi.
  return (*flags & kReachabilityFlagsIsWWAN) ? ReachableViaWWAN : ReachableViaWiFi;
}

uint32_t Reachability::reachabilityFlags() const { return readFlags(target_).value_or(0); }

std::string Reachability::currentReachabilityString() const {
  const char* key = "No Connection";
  // NotReachable keeps the default key, and whichever key is chosen is then looked up in the main
  // bundle.
  switch (currentReachabilityStatus()) {
    case ReachableViaWWAN: key = "Cellular"; break;
    case ReachableViaWiFi: key = "WiFi"; break;
    case NotReachable: break;
  }
  return ns::Bundle::mainBundle()->localizedStringForKey(key, "");
}

std::string Reachability::currentReachabilityFlags() const { return flagsDescription(reachabilityFlags()); }

std::string Reachability::description() const {
  char text[96];
  // %# adds the 0x prefix to the hex pointer; if the class name is long, snprintf cuts the text to
  // fit the 96-byte buffer.
  std::snprintf(text, sizeof text, "<%s: %#" PRIxPTR ">", className().c_str(), reinterpret_cast<uintptr_t>(this));
  return text;
}

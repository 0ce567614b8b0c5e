/*
 * Answers reachability flags for targets and reports their changes. The base provider keeps a
 * token-keyed map of watches, each with its target, callback and last reported flags, and
 * flagsMayHaveChanged rereads every target and calls only those whose flags moved. Adding the
 * first watch calls startWatching and removing the last calls stopWatching. The Linux provider
 * uses these to run a thread on a netlink route socket that calls flagsMayHaveChanged after each
 * burst of kernel messages, while the fake calls it after each setter. One process-wide provider,
 * created lazily, is handed out by current() and replaced by install().
 */
#include "platform/device/reachability_flags.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device/network_interfaces.h"
#include "platform/foundation/log.h"

namespace dev {

namespace {

constexpr uint32_t kDirectlyReachable = kReachabilityFlagsReachable | kReachabilityFlagsIsDirect;
constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT

std::mutex& providerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Heap-allocated and never destroyed, so the installed provider is not torn down during static
// destruction at exit.
std::shared_ptr<ReachabilityFlagsProvider>& installedProvider() {
  static auto* provider = new std::shared_ptr<ReachabilityFlagsProvider>();
  return *provider;
}

// True only for a non-empty run of '0' characters, such as the destination 00000000 of an IPv4
// default route.
bool allZero(const std::string& hex) { return !hex.empty() && hex.find_first_not_of('0') == std::string::npos; }

// The IPv4 table has a header line, then one route per line: interface, destination, gateway,
// flags in hex, refcount, use, metric, mask. A default route has an all-zero destination and mask;
// e.g. flags 0003 has RTF_UP set and RTF_REJECT clear, so it counts unless the interface is lo.
bool ipv4DefaultRoute() {
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
    // Lines with fewer than eight fields are skipped; a file that cannot be opened yields no lines
    // and so false.
    if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    unsigned bits = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
    if (iface != "lo" && allZero(destination) && allZero(mask) && (bits & kRouteUp) && !(bits & kRouteReject)) {
      return true;
    }
  }
  return false;
}

// The IPv6 table has no header; its flags are the ninth field and the interface the tenth, and a
// default route is ::/0, with a zero destination and a zero prefix length such as "00".
bool ipv6DefaultRoute() {
  std::ifstream in("/proc/net/ipv6_route");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcnt, use, flags, iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refcnt >> use >> flags >> iface)) {
      continue;
    }
    unsigned bits = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
    if (iface != "lo" && allZero(destination) && allZero(prefix) && (bits & kRouteUp) && !(bits & kRouteReject)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// --- ReachabilityTarget

std::optional<ReachabilityTarget> ReachabilityTarget::address(const sockaddr* address) {
  // The address is turned into numeric text so the target compares equal to one made by
  // addressText from the same text.
  if (!address) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  } else {
    return std::nullopt;
  }
  return addressText(text);
}

bool ReachabilityTarget::isLoopback() const {
  if (kind == Kind::HostName && (name == "localhost" || name == "localhost.")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// --- ReachabilityFlagsProvider

std::shared_ptr<ReachabilityFlagsProvider> ReachabilityFlagsProvider::current() {
  std::lock_guard lock(providerMutex());
  auto& provider = installedProvider();
  // When nothing is installed, a Linux provider is made here, so after install(nullptr) the next
  // call builds a fresh one.
  if (!provider) provider = std::make_shared<LinuxReachabilityFlags>();
  return provider;
}

void ReachabilityFlagsProvider::install(std::shared_ptr<ReachabilityFlagsProvider> provider) {
  std::shared_ptr<ReachabilityFlagsProvider> previous;
  {
    std::lock_guard lock(providerMutex());
    previous = std::exchange(installedProvider(), std::move(provider));
  }
  // previous is released here, outside the lock: a Linux provider stops its watcher thread.
}

uint64_t ReachabilityFlagsProvider::addChangeCallback(const ReachabilityTarget& target, ChangeCallback callback) {
  auto watch = std::make_shared<Watch>();
  watch->target = target;
  watch->callback = std::move(callback);
  // The flags read at registration become the baseline, so the callback first fires only on a
  // change from them; unreadable flags count as 0.
  watch->last = flags(target).value_or(0);
  bool first;
  uint64_t token;
  {
    std::lock_guard lock(mutex_);
    first = watches_.empty();
    token = nextToken_++;
    watches_[token] = std::move(watch);
  }
  // Only the step from no watches to one starts watching, and it runs after mutex_ is released.
  if (first) startWatching();
  return token;
}

void ReachabilityFlagsProvider::removeChangeCallback(uint64_t token) {
  bool last;
  {
    // Waits for a callback running on another thread; on its own thread the lock is re-entered.
    std::lock_guard callbacks(callbackMutex_);
    // Taken after callbackMutex_, the same order as in flagsMayHaveChanged, so the two paths
    // cannot deadlock.
    std::lock_guard lock(mutex_);
    // An unknown or already removed token changes nothing and does not stop watching.
    if (watches_.erase(token) == 0) return;
    last = watches_.empty();
  }
  // Runs after both locks are released: the Linux version joins its watcher thread, which may be
  // waiting for callbackMutex_ in flagsMayHaveChanged.
  if (last) stopWatching();
}

size_t ReachabilityFlagsProvider::changeCallbackCount() const {
  std::lock_guard lock(mutex_);
  return watches_.size();
}

void ReachabilityFlagsProvider::flagsMayHaveChanged() {
  // callbackMutex_ is held for the whole round; it is recursive, so a callback on this thread can
  // remove its own watch. The map is copied so callbacks can add or remove watches while the loop
  // runs, and the shared_ptr keeps each Watch alive meanwhile.
  std::lock_guard callbacks(callbackMutex_);
  std::vector<std::pair<uint64_t, std::shared_ptr<Watch>>> watches;
  {
    std::lock_guard lock(mutex_);
    watches.assign(watches_.begin(), watches_.end());
  }
  for (auto& [token, watch] : watches) {
    uint32_t now = flags(watch->target).value_or(0);
    // E.g. last 0 and now Reachable|IsDirect (2 + 131072 = 131074) differ, so last becomes 131074
    // and the callback receives it; an unchanged reread is skipped.
    if (now == watch->last) continue;
    watch->last = now;
    {
      std::lock_guard lock(mutex_);
      if (!watches_.count(token)) continue;  // removed by an earlier callback of this round
    }
    watch->callback(now);
  }
}

// --- FakeReachabilityFlags

std::optional<uint32_t> FakeReachabilityFlags::flags(const ReachabilityTarget& target) {
  std::lock_guard lock(mutex_);
  // A target's own entry wins even when it holds nullopt, so one target can be unreadable while
  // the default flags are set.
  if (auto it = perTarget_.find(target); it != perTarget_.end()) return it->second;
  return default_;
}

void FakeReachabilityFlags::setFlags(std::optional<uint32_t> flags) {
  {
    std::lock_guard lock(mutex_);
    default_ = flags;
  }
  // Called after this class's mutex_ is released, because flagsMayHaveChanged calls flags(), which
  // takes that mutex again.
  flagsMayHaveChanged();
}

void FakeReachabilityFlags::setFlags(const ReachabilityTarget& target, std::optional<uint32_t> flags) {
  {
    std::lock_guard lock(mutex_);
    perTarget_[target] = flags;
  }
  flagsMayHaveChanged();
}

void FakeReachabilityFlags::clearFlags(const ReachabilityTarget& target) {
  {
    std::lock_guard lock(mutex_);
    perTarget_.erase(target);
  }
  flagsMayHaveChanged();
}

// --- LinuxReachabilityFlags

// A thread that waits for the kernel's link, address and route messages. Its state is shared
// with the thread, so the thread may outlive a stop made from inside one of its own callbacks.
struct LinuxReachabilityFlags::Watcher {
  // Owns the netlink socket and both pipe ends; they are closed only when the Watcher and the
  // thread's lambda have both let go of it.
  struct Shared {
    int netlink = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};
    ~Shared() {
      for (int fd : {netlink, wake[0], wake[1]}) {
        if (fd >= 0) close(fd);
      }
    }
  };
  std::shared_ptr<Shared> shared;
  std::thread thread;
};

LinuxReachabilityFlags::LinuxReachabilityFlags() = default;

LinuxReachabilityFlags::~LinuxReachabilityFlags() { stopWatching(); }

bool LinuxReachabilityFlags::hasDefaultRoute() { return ipv4DefaultRoute() || ipv6DefaultRoute(); }

// Every branch returns a value, never nullopt. Loopback targets are reachable, local and direct
// even with no interface up; without an active interface everything else is 0; the link-local
// Wi-Fi target then needs nothing more; any other target needs a default route.
std::optional<uint32_t> LinuxReachabilityFlags::flags(const ReachabilityTarget& target) {
  if (target.isLoopback()) return kDirectlyReachable | kReachabilityFlagsIsLocalAddress;
  if (!NetworkInterfaces::hasActiveInterface()) return 0u;
  if (target == ReachabilityTarget::localWiFi()) return kDirectlyReachable;
  return hasDefaultRoute() ? kDirectlyReachable : 0u;
}

void LinuxReachabilityFlags::startWatching() {
  std::lock_guard lock(watcherMutex_);
  // A watcher that is already running is kept, so a second start does nothing.
  if (watcher_) return;
  auto shared = std::make_shared<Watcher::Shared>();
  // Non-blocking, so the drain loop in the thread stops once the socket is empty instead of
  // waiting.
  shared->netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  // Subscribes to link, address and route groups for IPv4 and IPv6; the messages are never parsed,
  // only used as a signal to reread.
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  // On any setup failure no watcher is stored, so flags still answer on demand but no change
  // callback fires; shared closes whatever was opened when it goes out of scope.
  if (shared->netlink < 0 || bind(shared->netlink, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      pipe2(shared->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ns::log("Reachability: cannot watch the network's routes; changes will not be reported");
    return;
  }
  // weak_from_this is empty unless the provider is owned by a shared_ptr, and then no callback is
  // ever delivered; the weak pointer also keeps the thread from holding the provider alive.
  std::weak_ptr<ReachabilityFlagsProvider> weak = weak_from_this();
  watcher_ = std::make_unique<Watcher>();
  watcher_->shared = shared;
  watcher_->thread = std::thread([shared, weak] {
    pollfd fds[2] = {{shared->netlink, POLLIN, 0}, {shared->wake[0], POLLIN, 0}};
    char buffer[8192];
    while (!shared->stop.load()) {
      // Waits with no timeout; an interrupted poll retries, and any other poll error ends the
      // thread.
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The stop flag or a byte on the wake pipe ends the thread before any callback.
      if (shared->stop.load() || (fds[1].revents & POLLIN)) return;
      if (!(fds[0].revents & POLLIN)) continue;
      // Every queued message is drained, so one burst of kernel messages leads to a single reread.
      while (recv(shared->netlink, buffer, sizeof buffer, 0) > 0) {
      }
      if (auto provider = weak.lock()) {
        // The cast holds because only LinuxReachabilityFlags starts this thread.
        static_cast<LinuxReachabilityFlags*>(provider.get())->flagsMayHaveChanged();
      }
    }
  });
}

void LinuxReachabilityFlags::stopWatching() {
  std::unique_ptr<Watcher> watcher;
  {
    std::lock_guard lock(watcherMutex_);
    // The watcher is moved out under the lock, so a concurrent or repeated stop finds nothing and
    // returns.
    watcher = std::move(watcher_);
  }
  if (!watcher) return;
  watcher->shared->stop.store(true);
  char byte = 1;
  // The byte wakes poll; if the pipe is already full, it already holds a byte that does so.
  [[maybe_unused]] ssize_t written = write(watcher->shared->wake[1], &byte, 1);
  // Joining from the watcher's own thread would throw, so that case detaches and Shared keeps the
  // descriptors open until the thread exits.
  if (watcher->thread.get_id() == std::this_thread::get_id()) {
    watcher->thread.detach();  // stopped from one of its own callbacks: it ends on its own
  } else if (watcher->thread.joinable()) {
    watcher->thread.join();
  }
}

}  // namespace dev

// dev::ReachabilityFlagsProvider: where the network-reachability flags of a target (a host name
// or an address) come from, and who hears when they change.
//
// The installed provider (current()) is the Linux one unless a test installs a
// FakeReachabilityFlags. The Linux provider answers from this machine's state: a target is
// reachable and direct when an interface other than loopback is up and a default route exists
// (the link-local Wi-Fi target needs only the interface), a loopback host or address is always
// reachable, local and direct, and nothing is ever cellular; it watches the kernel's routing
// messages to report changes. The fake answers what the test set and reports each change at once.
//
// Threads: every method may be called from any thread. Change callbacks run on the thread that
// changed the fake's flags, or on the Linux provider's watcher thread; receivers hop to their
// own queue. A callback is called only when the flags of its own target differ from those it
// last reported (or those read when it was added). Failure: flags that cannot be read are
// nullopt.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sockaddr;

namespace dev {

// The flag bits, by value.
enum ReachabilityFlag : uint32_t {
  kReachabilityFlagsTransientConnection = 1u << 0,
  kReachabilityFlagsReachable = 1u << 1,
  kReachabilityFlagsConnectionRequired = 1u << 2,
  kReachabilityFlagsConnectionOnTraffic = 1u << 3,
  kReachabilityFlagsInterventionRequired = 1u << 4,
  kReachabilityFlagsConnectionOnDemand = 1u << 5,
  kReachabilityFlagsIsLocalAddress = 1u << 16,
  kReachabilityFlagsIsDirect = 1u << 17,
  kReachabilityFlagsIsWWAN = 1u << 18,
};

// What reachability is asked about: a host name, or an address written as numeric text.
struct ReachabilityTarget {
  enum class Kind { HostName, Address };
  Kind kind = Kind::HostName;
  std::string name;

  static ReachabilityTarget hostName(std::string host) { return {Kind::HostName, std::move(host)}; }
  // An IPv4 or IPv6 socket address; nullopt for another family or a null pointer.
  static std::optional<ReachabilityTarget> address(const sockaddr* address);
  static ReachabilityTarget addressText(std::string numeric) { return {Kind::Address, std::move(numeric)}; }
  // The default route (0.0.0.0) and the link-local network (169.254.0.0).
  static ReachabilityTarget internetConnection() { return addressText("0.0.0.0"); }
  static ReachabilityTarget localWiFi() { return addressText("169.254.0.0"); }

  bool isLoopback() const;
  friend bool operator==(const ReachabilityTarget&, const ReachabilityTarget&) = default;
  friend auto operator<=>(const ReachabilityTarget&, const ReachabilityTarget&) = default;
};

class ReachabilityFlagsProvider : public std::enable_shared_from_this<ReachabilityFlagsProvider> {
 public:
  using ChangeCallback = std::function<void(uint32_t flags)>;

  virtual ~ReachabilityFlagsProvider() = default;

  static std::shared_ptr<ReachabilityFlagsProvider> current();
  // nullptr goes back to the Linux provider.
  static void install(std::shared_ptr<ReachabilityFlagsProvider> provider);

  // The flags now, or nullopt when they cannot be read.
  virtual std::optional<uint32_t> flags(const ReachabilityTarget& target) = 0;

  // Calls callback with the new flags (0 when unreadable) whenever target's flags change. The
  // token removes it; once removeChangeCallback returns, the callback is not started again.
  uint64_t addChangeCallback(const ReachabilityTarget& target, ChangeCallback callback);
  void removeChangeCallback(uint64_t token);
  size_t changeCallbackCount() const;

 protected:
  // Rereads the flags of every watched target and calls the callbacks whose flags changed.
  void flagsMayHaveChanged();
  // The first callback was added / the last removed (to start and stop watching).
  virtual void startWatching() {}
  virtual void stopWatching() {}

 private:
  struct Watch {
    ReachabilityTarget target;
    ChangeCallback callback;
    uint32_t last = 0;
  };
  mutable std::mutex mutex_;
  // Serialises the callbacks, so a watch never hears two changes at once.
  std::recursive_mutex callbackMutex_;
  std::map<uint64_t, std::shared_ptr<Watch>> watches_;
  uint64_t nextToken_ = 1;
};

// Flags that a test sets. Until told otherwise every target is reachable and direct (Wi-Fi).
class FakeReachabilityFlags : public ReachabilityFlagsProvider {
 public:
  std::optional<uint32_t> flags(const ReachabilityTarget& target) override;

  // The flags of every target without flags of its own; nullopt makes them unreadable.
  void setFlags(std::optional<uint32_t> flags);
  // The flags of one target.
  void setFlags(const ReachabilityTarget& target, std::optional<uint32_t> flags);
  // Drops the target's own flags.
  void clearFlags(const ReachabilityTarget& target);

 private:
  std::mutex mutex_;
  std::optional<uint32_t> default_ = kReachabilityFlagsReachable | kReachabilityFlagsIsDirect;
  std::map<ReachabilityTarget, std::optional<uint32_t>> perTarget_;
};

// The answer of this machine (see the file comment).
class LinuxReachabilityFlags : public ReachabilityFlagsProvider {
 public:
  LinuxReachabilityFlags();
  ~LinuxReachabilityFlags() override;

  std::optional<uint32_t> flags(const ReachabilityTarget& target) override;

  // Whether a default route (IPv4 or IPv6) through an interface other than loopback exists.
  static bool hasDefaultRoute();

 protected:
  void startWatching() override;
  void stopWatching() override;

 private:
  struct Watcher;
  std::mutex watcherMutex_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace dev

/*
 * Tests how reachability targets are built from socket addresses, host names and address text, and
 * how providers report flags for them. The fake provider keeps flags per target over a shared
 * default, and calls a change callback only when the flags of that callback's own target move. The
 * Linux provider derives flags from an interface list, which tests may replace, and from whether a
 * default route exists. A process-wide slot holds an installed provider, and current() returns a
 * Linux provider once that slot is cleared.
 */
#include "platform/device/reachability_flags.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/un.h>

#include "platform/device/network_interfaces.h"

namespace {

using dev::FakeReachabilityFlags;
using dev::LinuxReachabilityFlags;
using dev::ReachabilityTarget;

// Flags of a reachable direct link. The first expectation in the callback test shows the fake
// returns these for a target with no flags of its own.
constexpr uint32_t kWiFi = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsDirect;
// Reachable over the wide-area link. The callback test uses it as a value that differs from the
// default.
constexpr uint32_t kCellular = dev::kReachabilityFlagsReachable | dev::kReachabilityFlagsIsWWAN;

TEST(ReachabilityTargetTest, SocketAddressesBecomeNumericTargets) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "::1", &v6.sin6_addr);
  sockaddr_un local{};
  local.sun_family = AF_UNIX;

  // An IPv4 or IPv6 socket address gives the same target as its numeric text. A Unix-domain
  // address and a null pointer give no target at all.
  EXPECT_EQ(ReachabilityTarget::address(reinterpret_cast<sockaddr*>(&v4)), ReachabilityTarget::addressText("127.0.0.1"));
  EXPECT_EQ(ReachabilityTarget::address(reinterpret_cast<sockaddr*>(&v6)), ReachabilityTarget::addressText("::1"));
  EXPECT_FALSE(ReachabilityTarget::address(reinterpret_cast<sockaddr*>(&local)).has_value());
  EXPECT_FALSE(ReachabilityTarget::address(nullptr).has_value());

  const struct {
    ReachabilityTarget target;
    bool loopback;
  } cases[] = {
      {ReachabilityTarget::hostName("localhost"), true},
      {ReachabilityTarget::addressText("127.8.9.10"), true},
      {ReachabilityTarget::addressText("::1"), true},
      {ReachabilityTarget::hostName("example.invalid"), false},
      {ReachabilityTarget::internetConnection(), false},
      {ReachabilityTarget::hostName("127.0.0.1.example.invalid"), false},
  };
  // Streaming the target name makes a failing case show which target it was.
  for (const auto& c : cases) EXPECT_EQ(c.target.isLoopback(), c.loopback) << c.target.name;
}

TEST(FakeReachabilityFlagsTest, CallbacksHearOnlyChangesOfTheirOwnTarget) {
  auto fake = std::make_shared<FakeReachabilityFlags>();
  auto internet = ReachabilityTarget::internetConnection();
  auto host = ReachabilityTarget::hostName("api.example.invalid");
  EXPECT_EQ(fake->flags(host), kWiFi);

  // Each callback is registered for one target and records what it hears, so the two vectors show
  // which changes reached which target.
  std::vector<uint32_t> internetChanges, hostChanges;
  fake->addChangeCallback(internet, [&](uint32_t flags) { internetChanges.push_back(flags); });
  uint64_t hostToken = fake->addChangeCallback(host, [&](uint32_t flags) { hostChanges.push_back(flags); });

  fake->setFlags(host, kCellular);  // only the host changes
  fake->setFlags(kWiFi);            // the default is what it was: nobody hears
  fake->setFlags(std::nullopt);     // unreadable: the internet target hears 0
  // With the default unreadable, flags() returns an empty optional, although callbacks are handed
  // 0 for that same state.
  EXPECT_FALSE(fake->flags(internet).has_value());
  fake->clearFlags(host);           // the host falls back to the unreadable default
  fake->removeChangeCallback(hostToken);
  fake->setFlags(host, kWiFi);      // removed: not heard

  // Trace: the host heard kCellular from its own setFlags, then 0 when clearFlags dropped it onto
  // the unreadable default. The later kWiFi came after its removal. The internet target heard only
  // the move from kWiFi to unreadable, because the host's own flags hid that change from the host.
  EXPECT_EQ(hostChanges, (std::vector<uint32_t>{kCellular, 0}));
  EXPECT_EQ(internetChanges, (std::vector<uint32_t>{0}));
  // Only the internet callback is still registered.
  EXPECT_EQ(fake->changeCallbackCount(), 1u);
}

TEST(FakeReachabilityFlagsTest, CallbackMayRemoveItself) {
  auto fake = std::make_shared<FakeReachabilityFlags>();
  int calls = 0;
  uint64_t token = 0;
  // token is assigned after addChangeCallback returns and is captured by reference, so the
  // callback reads the real token when it fires.
  token = fake->addChangeCallback(ReachabilityTarget::internetConnection(), [&](uint32_t) {
    ++calls;
    fake->removeChangeCallback(token);
  });
  // Moving the default from kWiFi to 0 fires the callback once. It removes itself during that
  // call, so the next change goes unheard.
  fake->setFlags(0);
  fake->setFlags(kWiFi);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fake->changeCallbackCount(), 0u);
}

TEST(LinuxReachabilityFlagsTest, AnswersFromInterfacesAndDefaultRoute) {
  LinuxReachabilityFlags machine;
  // Loopback targets get the direct-reachable flags plus the local-address flag.
  const uint32_t loopbackFlags = kWiFi | dev::kReachabilityFlagsIsLocalAddress;
  using dev::AddressFamily;
  // Each record holds a name, a family, two booleans, an address, a netmask and an empty last
  // field. The loopback record sets both booleans; the wlan0 record below sets only the first.
  std::vector<dev::InterfaceAddress> onlyLoopback = {{"lo", AddressFamily::IPv4, true, true, "127.0.0.1", "255.0.0.0", {}}};
  std::vector<dev::InterfaceAddress> withWiFi = onlyLoopback;
  withWiFi.push_back({"wlan0", AddressFamily::IPv4, true, false, "192.168.1.7", "255.255.255.0", {}});

  // The given list replaces the machine's real interfaces for the Linux provider until it is reset
  // to nullopt at the end.
  dev::NetworkInterfaces::setAddressesForTesting(onlyLoopback);
  EXPECT_EQ(machine.flags(ReachabilityTarget::hostName("localhost")), loopbackFlags);
  EXPECT_EQ(machine.flags(ReachabilityTarget::addressText("127.0.0.1")), loopbackFlags);
  // With only loopback present, neither the internet nor local WiFi is reachable.
  EXPECT_EQ(machine.flags(ReachabilityTarget::internetConnection()), 0u);
  EXPECT_EQ(machine.flags(ReachabilityTarget::localWiFi()), 0u);

  dev::NetworkInterfaces::setAddressesForTesting(withWiFi);
  EXPECT_EQ(machine.flags(ReachabilityTarget::localWiFi()), kWiFi);
  // Whether the internet answers depends on the real routing table, so the expectation is read
  // from it rather than fixed. An ordinary host name is expected to answer the same as the
  // internet connection.
  uint32_t expected = LinuxReachabilityFlags::hasDefaultRoute() ? kWiFi : 0u;
  EXPECT_EQ(machine.flags(ReachabilityTarget::internetConnection()), expected);
  EXPECT_EQ(machine.flags(ReachabilityTarget::hostName("api.example.invalid")), expected);
  // Restores the real interface list so later tests are not affected.
  dev::NetworkInterfaces::setAddressesForTesting(std::nullopt);
}

TEST(LinuxReachabilityFlagsTest, WatcherStartsAndStopsWithCallbacks) {
  auto machine = std::make_shared<LinuxReachabilityFlags>();
  // Two callbacks on different targets are added and then both removed, which leaves none counted.
  uint64_t a = machine->addChangeCallback(ReachabilityTarget::internetConnection(), [](uint32_t) {});
  uint64_t b = machine->addChangeCallback(ReachabilityTarget::localWiFi(), [](uint32_t) {});
  machine->removeChangeCallback(a);
  machine->removeChangeCallback(b);
  EXPECT_EQ(machine->changeCallbackCount(), 0u);
  machine->addChangeCallback(ReachabilityTarget::internetConnection(), [](uint32_t) {});
  machine.reset();  // ends with a callback still added: the watcher thread is stopped
}

TEST(ReachabilityFlagsProviderTest, InstalledProviderIsCurrentUntilRemoved) {
  auto fake = std::make_shared<FakeReachabilityFlags>();
  dev::ReachabilityFlagsProvider::install(fake);
  EXPECT_EQ(dev::ReachabilityFlagsProvider::current(), fake);
  // Installing null clears the slot, and current() then hands back a Linux provider.
  dev::ReachabilityFlagsProvider::install(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<LinuxReachabilityFlags>(dev::ReachabilityFlagsProvider::current()), nullptr);
}

}  // namespace

/*
 * Exercises reachability watches whose flags come from a fake provider installed for each test. A
 * static table maps flag sets to status 0, 1 or 2 for a host target and for the local Wi-Fi
 * target, and the queries read the fake's flags at call time. The notifier posts a change
 * notification at once when the change is seen on its own thread, and on the next main run-loop
 * turn when it comes from elsewhere. The network monitor names each status and, on every start,
 * replaces its watch on the portal host.
 */
#include "src/sdk/pemo/reachability/vaviru_reachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "src/sdk/pemo/bridge/vaviru_network_monitor.h"
#include "tests/support/main_loop.h"

namespace {

using namespace dev;

class KitReachabilityTest : public qmtest::MainLoopTest {
 protected:
  // Every watch made in a test reads its flags from fake_, and the destructor resets the monitor
  // and uninstalls the fake so the next test starts clean.
  KitReachabilityTest() { ReachabilityFlagsProvider::install(fake_); }
  ~KitReachabilityTest() override {
    VAVIRUNetworkMonitor::resetForTesting();
    ReachabilityFlagsProvider::install(nullptr);
  }

  std::shared_ptr<FakeReachabilityFlags> fake_ = std::make_shared<FakeReachabilityFlags>();
};

// Short aliases keep the flag table below readable.
constexpr uint32_t R = kReachabilityFlagsReachable;
constexpr uint32_t T = kReachabilityFlagsTransientConnection;
constexpr uint32_t C = kReachabilityFlagsConnectionRequired;
constexpr uint32_t D = kReachabilityFlagsConnectionOnDemand;
constexpr uint32_t Traffic = kReachabilityFlagsConnectionOnTraffic;
constexpr uint32_t I = kReachabilityFlagsInterventionRequired;
constexpr uint32_t W = kReachabilityFlagsIsWWAN;
constexpr uint32_t Local = kReachabilityFlagsIsLocalAddress;
constexpr uint32_t Direct = kReachabilityFlagsIsDirect;

TEST_F(KitReachabilityTest, StatusFollowsTheFlagsTable) {
  // Status 1 is WWAN and 2 is Wi-Fi, per the monitor's names. Without the reachable bit the result
  // is 0. A host with the WWAN bit gives 1 even when a connection is required. Connection required
  // with transient, or intervention required, gives 0, and on-demand gives 2 only alongside
  // connection required. The local Wi-Fi target gives 2 in exactly the rows carrying the direct
  // bit.
  const struct {
    uint32_t flags;
    int host;       // a host or address target
    int localWiFi;  // the local Wi-Fi target
  } cases[] = {
      {0, 0, 0},
      {C | T | W | Direct, 0, 0},  // not reachable wins
      {R, 2, 0},
      {R | W, 1, 0},
      {R | W | C, 1, 0},
      {R | C | T, 0, 0},
      {R | C | T | Local | Direct, 0, 2},
      {R | T, 2, 0},
      {R | D, 0, 0},
      {R | C | D, 2, 0},
      {R | C, 2, 0},
      {R | I, 0, 0},
      {R | Direct, 2, 2},
      {R | W | Direct, 1, 2},
  };
  auto host = VAVIRUReachability::reachabilityWithHostName("portal.example");
  auto wifi = VAVIRUReachability::reachabilityForLocalWiFi();
  for (const auto& c : cases) {
    EXPECT_EQ(host->networkStatusForFlags(c.flags), c.host) << std::hex << c.flags;
    EXPECT_EQ(wifi->networkStatusForFlags(c.flags), c.localWiFi) << std::hex << c.flags;
  }
}

TEST_F(KitReachabilityTest, QueriesReadTheFlagsNow) {
  auto host = VAVIRUReachability::reachabilityWithHostName("portal.example");
  // The connection-on-traffic bit alone makes isConnectionOnDemand read true.
  fake_->setFlags(R | W | C | Traffic);
  EXPECT_EQ(host->currentReachabilityStatus(), VAVIRUReachableViaWWAN);
  EXPECT_TRUE(host->isReachable());
  EXPECT_TRUE(host->isReachableViaWWAN());
  EXPECT_FALSE(host->isReachableViaWiFi());
  EXPECT_TRUE(host->isConnectionRequired());
  EXPECT_TRUE(host->isConnectionOnDemand());
  EXPECT_FALSE(host->isInterventionRequired());
  EXPECT_EQ(host->reachabilityFlags(), R | W | C | Traffic);

  // When the provider has no flags, the watch reads as not reachable with flags of 0.
  fake_->setFlags(std::nullopt);
  EXPECT_EQ(host->currentReachabilityStatus(), VAVIRUNotReachable);
  EXPECT_FALSE(host->isReachable());
  EXPECT_EQ(host->reachabilityFlags(), 0u);

  ns::LogCapture log;
  // A default-constructed watch has no target, refuses to start a notifier and logs the missing
  // reference.
  VAVIRUReachability unset;
  EXPECT_EQ(unset.currentReachabilityStatus(), VAVIRUNotReachable);
  EXPECT_FALSE(unset.startNotifier());
  EXPECT_TRUE(log.contains("currentReachabilityStatus called with NULL reachabilityRef"));
}

TEST_F(KitReachabilityTest, KeysNameTheTarget) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "10.0.0.1", &address.sin_addr);
  // An IPv4 address is keyed by its dotted text, while an IPv6 address yields no watch.
  EXPECT_EQ(VAVIRUReachability::reachabilityWithAddress(reinterpret_cast<sockaddr*>(&address))->key(), "10.0.0.1");
  inet_pton(AF_INET, "192.168.1.1", &address.sin_addr);
  EXPECT_EQ(VAVIRUReachability::reachabilityWithAddress(reinterpret_cast<sockaddr*>(&address))->key(), "192.168.1.1");
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  EXPECT_EQ(VAVIRUReachability::reachabilityWithAddress(reinterpret_cast<sockaddr*>(&v6)), nullptr);
  EXPECT_EQ(VAVIRUReachability::reachabilityForInternetConnection()->key(), "VAVIRUInternetConnection");
  EXPECT_EQ(VAVIRUReachability::reachabilityForLocalWiFi()->key(), "VAVIRULocalWiFiConnection");
  EXPECT_EQ(VAVIRUReachability::reachabilityWithHostName(""), nullptr);
  // Two separate watches on the same host name compare equal.
  EXPECT_TRUE(VAVIRUReachability::reachabilityWithHostName("a")->isEqual(
      *VAVIRUReachability::reachabilityWithHostName("a")));
}

TEST_F(KitReachabilityTest, TheNotifierPostsEachChangeOnItsRunLoopUntilStopped) {
  auto host = VAVIRUReachability::reachabilityWithHostName("portal.example");
  std::vector<int> seen;
  ns::NotificationCenter::defaultCenter().addObserverForName(
      kVAVIRUReachabilityChangedNotification, host, [&](const ns::Notification& n) {
        seen.push_back(n.object.objectAs<VAVIRUReachability>()->currentReachabilityStatus());
      });
  ASSERT_TRUE(host->startNotifier());
  EXPECT_TRUE(seen.empty()) << "starting reports nothing";
  fake_->setFlags(R | W);
  // This change is posted before setFlags returns, because it happens on the notifier's thread.
  EXPECT_EQ(seen, std::vector<int>{1}) << "a change seen on the notifier's own thread posts at once";

  std::thread([&] { fake_->setFlags(R); }).join();
  EXPECT_EQ(seen.size(), 1u);
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "a change from elsewhere arrives on the next turn";

  // After stopping, a flag change posts nothing even after a run-loop turn.
  host->stopNotifier();
  fake_->setFlags(0);
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(seen.size(), 2u);

  host->startNotifier();
  std::weak_ptr<VAVIRUReachability> weak = host;
  // Dropping the last pointer destroys the running watch and leaves the fake with no change
  // callback registered.
  host.reset();
  EXPECT_TRUE(weak.expired()) << "a running notifier does not keep its watch alive";
  EXPECT_EQ(fake_->changeCallbackCount(), 0u);
}

TEST_F(KitReachabilityTest, TheMonitorNamesTheStatus) {
  auto monitor = VAVIRUNetworkMonitor::shareInstance();
  const struct {
    int status;
    const char* name;
  } names[] = {{0, "kVAVIRUNotReachable"}, {1, "kVAVIRUReachbleViaWWAN"}, {2, "kVAVIRUReachbleViaWifi"},
               {3, "kVAVIRUNotReachable"}, {-1, "kVAVIRUNotReachable"}};
  for (const auto& n : names) EXPECT_EQ(monitor->networkStatusTransfer(n.status), n.name);

  VAVIRUNetworkMonitor::setPortalHost("portal.example");
  fake_->setFlags(R | W);
  // Starting watches the portal host and returns the name of its current status.
  EXPECT_EQ(VAVIRUNetworkMonitor::StartNotifyNetWork(), "kVAVIRUReachbleViaWWAN");
  EXPECT_EQ(monitor->reachHost()->key(), "portal.example");
  const size_t observers = ns::NotificationCenter::defaultCenter().observerCount();
  // These flags apply to the portal host target only, and the restart reads them as Wi-Fi while
  // keeping one observer and one fake callback.
  fake_->setFlags(ReachabilityTarget::hostName("portal.example"), R);
  EXPECT_EQ(VAVIRUNetworkMonitor::StartNotifyNetWork(), "kVAVIRUReachbleViaWifi");
  EXPECT_EQ(ns::NotificationCenter::defaultCenter().observerCount(), observers) << "a restart replaces the watch";
  EXPECT_EQ(fake_->changeCallbackCount(), 1u);

  VAVIRUNetworkMonitor::setPortalHost("");
  VAVIRUNetworkMonitor::resetForTesting();
  // After an empty host and a reset, the portal host reads its default.
  EXPECT_EQ(VAVIRUNetworkMonitor::portalHost(), "portal.pemo.invalid");
}

}  // namespace

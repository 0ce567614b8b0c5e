// The reachability monitor: flag predicates, status, texts and the notifier.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/transport/reachability.h"
#include "tests/support/main_loop.h"

namespace {

using namespace dev;

// Short aliases for the flag bits keep the case tables on one line.
constexpr uint32_t R = kReachabilityFlagsReachable;
constexpr uint32_t W = kReachabilityFlagsIsWWAN;
constexpr uint32_t T = kReachabilityFlagsTransientConnection;
constexpr uint32_t C = kReachabilityFlagsConnectionRequired;

// Installs the fake flags provider before any monitor is built, so every monitor in a test reads
// fake_. The destructor uninstalls it so the fake cannot leak into later tests.
class ReachabilityTest : public qmtest::MainLoopTest {
 protected:
  ReachabilityTest() : fake_(std::make_shared<FakeReachabilityFlags>()) { ReachabilityFlagsProvider::install(fake_); }
  ~ReachabilityTest() override { ReachabilityFlagsProvider::install(nullptr); }

  std::shared_ptr<FakeReachabilityFlags> fake_;
};

// An empty `flags` means the provider reports the target's flags as unreadable. `picture` is the
// expected text of currentReachabilityFlags.
struct FlagCase {
  const char* name;
  std::optional<uint32_t> flags;
  bool reachableOnWWAN;
  bool reachable, viaWWAN, viaWiFi;
  NetworkStatus status;
  const char* picture;
  const char* text;
};

// The rules these cases fix are as follows. Reachable without the WWAN bit is WiFi. W|R is WWAN,
// but it counts as not reachable when setReachableOnWWAN is false, even though isReachableViaWWAN
// stays true. Transient plus connection-required is unreachable, while either bit alone is not.
// Unreadable flags behave like 0.
TEST_F(ReachabilityTest, FlagsGiveReachabilityStatusAndTexts) {
  const FlagCase cases[] = {
      {"reachable only", R, true, true, false, true, ReachableViaWiFi, "-R -------", "WiFi"},
      {"cellular only", W | R, true, true, true, false, ReachableViaWWAN, "WR -------", "Cellular"},
      {"cellular refused", W | R, false, false, true, false, NotReachable, "WR -------", "No Connection"},
      {"transient needing a connection", R | T | C, true, false, false, true, NotReachable, "-R ct-----",
       "No Connection"},
      {"connection required alone", R | C, true, true, false, true, ReachableViaWiFi, "-R c------", "WiFi"},
      {"transient alone", R | T, true, true, false, true, ReachableViaWiFi, "-R -t-----", "WiFi"},
      {"nothing", 0u, true, false, false, false, NotReachable, "-- -------", "No Connection"},
      {"unreadable", std::nullopt, true, false, false, false, NotReachable, "-- -------", "No Connection"},
      {"every bit", 0x7003fu, true, false, true, false, NotReachable, "WR ctiCDld", "No Connection"},
  };
  // One monitor serves every case; the fake's flags are changed per case, keyed by the monitor's
  // target.
  auto monitor = Reachability::reachabilityWithHostname("example.invalid");
  ASSERT_TRUE(monitor);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_->setFlags(monitor->reachabilityRef(), c.flags);
    monitor->setReachableOnWWAN(c.reachableOnWWAN);
    EXPECT_EQ(monitor->isReachable(), c.reachable);
    EXPECT_EQ(monitor->isReachableViaWWAN(), c.viaWWAN);
    EXPECT_EQ(monitor->isReachableViaWiFi(), c.viaWiFi);
    EXPECT_EQ(monitor->currentReachabilityStatus(), c.status);
    EXPECT_EQ(monitor->currentReachabilityFlags(), c.picture);
    EXPECT_EQ(monitor->currentReachabilityString(), c.text);
    // Unreadable flags are reported as 0.
    EXPECT_EQ(monitor->reachabilityFlags(), c.flags.value_or(0));
  }
}

// Each of the three predicates holds only together with the connection-required bit. On-demand and
// on-traffic both count as on-demand, and intervention counts only with C as well.
TEST_F(ReachabilityTest, ConnectionPredicatesNeedConnectionRequired) {
  struct Case {
    uint32_t flags;
    bool required, onDemand, intervention;
  };
  const uint32_t D = kReachabilityFlagsConnectionOnDemand, Tr = kReachabilityFlagsConnectionOnTraffic,
                 I = kReachabilityFlagsInterventionRequired;
  const Case cases[] = {
      {R | C | D, true, true, false}, {R | C | Tr, true, true, false}, {R | D, false, false, false},
      {R | C | I, true, false, true}, {R | I, false, false, false},   {R | C, true, false, false},
  };
  auto monitor = Reachability::reachabilityForInternetConnection();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    fake_->setFlags(monitor->reachabilityRef(), c.flags);
    EXPECT_EQ(monitor->isConnectionRequired(), c.required);
    EXPECT_EQ(monitor->connectionRequired(), c.required);
    EXPECT_EQ(monitor->isConnectionOnDemand(), c.onDemand);
    EXPECT_EQ(monitor->isInterventionRequired(), c.intervention);
  }
}

// The internet and local-WiFi monitors use separate targets. Making only localWiFi unreadable
// leaves the internet monitor at ReachableViaWiFi, which is what an unset target reads as. A null
// address gives no monitor.
TEST_F(ReachabilityTest, FactoriesWatchTheirOwnTargets) {
  fake_->setFlags(ReachabilityTarget::localWiFi(), std::nullopt);
  EXPECT_EQ(Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(), ReachableViaWiFi);
  EXPECT_EQ(Reachability::reachabilityForLocalWiFi()->currentReachabilityStatus(), NotReachable);
  EXPECT_EQ(Reachability::reachabilityWithAddress(nullptr), nullptr);
  auto monitor = Reachability::reachabilityWithHostName("a.invalid");
  EXPECT_EQ(monitor->description().rfind("<Reachability: 0x", 0), 0u) << monitor->description();
}

// Records the notifier's reports: blocks and notifications, with the thread each ran on.
struct NotifierLog {
  // Guards `events`, which the notifier's blocks fill while the test thread takes snapshots.
  std::mutex mutex;
  std::vector<std::string> events;
  std::atomic<int> notifications{0};
  // Set if either block ever runs on the main thread; the test expects both blocks to run
  // elsewhere.
  std::atomic<bool> blockOnMain{false};
  // Set if a notification arrives off the main thread; the test expects each one on the main
  // thread.
  std::atomic<bool> notificationOffMain{false};

  void add(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// Starting reports the current state once (an unset target reads reachable), giving "reachable"
// and notification 1. Setting 0 gives "unreachable" and notification 2, and W|R gives "reachable"
// again and notification 3. After stopNotifier, the fake's callback count of 0 shows the watch is
// gone, and a further change reports nothing.
TEST_F(ReachabilityTest, NotifierReportsAtStartAndOnEveryChangeThenStops) {
  auto log = std::make_shared<NotifierLog>();
  auto monitor = Reachability::reachabilityWithHostname("watched.invalid");
  const auto target = monitor->reachabilityRef();
  monitor->setReachableBlock([log](Reachability&) {
    if (ns::RunLoop::isMainThread()) log->blockOnMain = true;
    log->add("reachable");
  });
  monitor->setUnreachableBlock([log](Reachability&) {
    if (ns::RunLoop::isMainThread()) log->blockOnMain = true;
    log->add("unreachable");
  });
  // Notifications are counted only when their object is this monitor, so reports from other
  // monitors cannot satisfy the waits.
  const Reachability* sender = monitor.get();
  ns::NotificationCenter::defaultCenter().addObserver(
      log.get(), kReachabilityChangedNotification, nullptr, [log, sender](const ns::Notification& n) {
        if (!ns::RunLoop::isMainThread()) log->notificationOffMain = true;
        if (n.object.objectAs<Reachability>().get() == sender) ++log->notifications;
      });

  ASSERT_TRUE(monitor->startNotifier());
  EXPECT_TRUE(monitor->isNotifying());
  // Notifications are delivered on the main thread, so the loop must be pumped before each count
  // can rise.
  ASSERT_TRUE(pumpUntil([&] { return log->notifications.load() == 1; }));
  fake_->setFlags(target, 0u);
  ASSERT_TRUE(pumpUntil([&] { return log->notifications.load() == 2; }));
  fake_->setFlags(target, W | R);
  ASSERT_TRUE(pumpUntil([&] { return log->notifications.load() == 3; }));
  EXPECT_EQ(log->snapshot(), (std::vector<std::string>{"reachable", "unreachable", "reachable"}));
  EXPECT_FALSE(log->blockOnMain.load());
  EXPECT_FALSE(log->notificationOffMain.load());

  monitor->stopNotifier();
  EXPECT_FALSE(monitor->isNotifying());
  EXPECT_EQ(fake_->changeCallbackCount(), 0u);
  // The fake reports a change on the changing thread, so a watch still registered would have
  // queued its report by now.
  fake_->setFlags(target, R);
  EXPECT_EQ(log->notifications.load(), 3);
  EXPECT_EQ(log->snapshot().size(), 3u);
  // Removes the observer so later posts of this notification do not reach this test's block.
  ns::NotificationCenter::defaultCenter().removeObserver(log.get());
}

// The running notifier holds the monitor: once the local pointer leaves scope, weak.lock() still
// succeeds. Only after stopNotifier, and after pumping away any start-up report still in flight,
// does the monitor go.
TEST_F(ReachabilityTest, RunningNotifierKeepsItsMonitorAlive) {
  std::weak_ptr<Reachability> weak;
  {
    auto monitor = Reachability::reachabilityForInternetConnection();
    monitor->stopNotifier();  // never started: nothing to undo
    ASSERT_TRUE(monitor->startNotifier());
    weak = monitor;
  }
  auto kept = weak.lock();
  ASSERT_TRUE(kept);
  kept->stopNotifier();
  kept.reset();
  // The start-up report may still hold it on the way to the main queue.
  ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

// A monitor not owned by a shared_ptr cannot start notifying, but its status can still be read; an
// unset target reads as WiFi.
TEST_F(ReachabilityTest, MonitorNotHeldBySharedPointerCannotNotify) {
  Reachability monitor(ReachabilityTarget::hostName("stack.invalid"));
  EXPECT_FALSE(monitor.startNotifier());
  EXPECT_EQ(monitor.currentReachabilityStatus(), ReachableViaWiFi);
}

}  // namespace

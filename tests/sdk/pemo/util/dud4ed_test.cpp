// The Pemo kit's reachability monitor and device identifier: the kit's own types over the shared
// cores, answering as the kit expects and agreeing with the other names of the identifier.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/util/dud4ed_free_udid.h"
#include "src/sdk/pemo/util/dud4ed_reachability.h"
#include "tests/support/main_loop.h"

namespace {

using namespace dev;

// Short aliases for the reachability bits, so each case below writes its flag set as a union such
// as W | R.
constexpr uint32_t R = kReachabilityFlagsReachable;
constexpr uint32_t W = kReachabilityFlagsIsWWAN;
constexpr uint32_t T = kReachabilityFlagsTransientConnection;
constexpr uint32_t C = kReachabilityFlagsConnectionRequired;

// The fixture installs a fake flags provider before any monitor exists, so every monitor reads the
// flags the test sets. The destructor installs nullptr so that the fake does not outlive this
// test.
class DUD4EDReachabilityTest : public qmtest::MainLoopTest {
 protected:
  DUD4EDReachabilityTest() : fake_(std::make_shared<FakeReachabilityFlags>()) {
    ReachabilityFlagsProvider::install(fake_);
  }
  ~DUD4EDReachabilityTest() override { ReachabilityFlagsProvider::install(nullptr); }

  std::shared_ptr<FakeReachabilityFlags> fake_;
};

// Each case sets the flags on the monitor's own target and sets its reachableOnWWAN switch, then
// checks every query. In "cellular not counted", W | R with the switch off gives isReachable false
// and status 0, yet isReachableViaWWAN stays true, so that query reads the bit alone. In
// "transient needing a connection", R | C | T is not reachable but still counts as via WiFi,
// because W is absent.
TEST_F(DUD4EDReachabilityTest, AnswersFromTheCurrentFlags) {
  struct Case {
    const char* name;
    std::optional<uint32_t> flags;
    bool reachableOnWWAN;
    bool reachable, viaWWAN, viaWiFi;
    int status;
    const char* text;
    const char* picture;
  };
  const Case cases[] = {
      {"cellular not counted", W | R, false, false, true, false, 0, "No Connection", "WR -------"},
      {"transient needing a connection", R | C | T, true, false, false, true, 0, "No Connection", "-R ct-----"},
      {"unreadable", std::nullopt, true, false, false, false, 0, "No Connection", "-- -------"},
      {"reachable alone", R, true, true, false, true, 2, "WiFi", "-R -------"},
      {"cellular", W | R, true, true, true, false, 1, "Cellular", "WR -------"},
  };
  // A fresh internet monitor starts with reachableOnWWAN on and watches the shared
  // internet-connection target.
  auto monitor = DUD4EDReachability::reachabilityForInternetConnection();
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(monitor->reachableOnWWAN());
  EXPECT_TRUE(monitor->isKindOf(DUD4EDReachability::staticClass()));
  EXPECT_EQ(monitor->reachabilityRef(), ReachabilityTarget::internetConnection());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A nullopt flag set means the flags cannot be read; every query then answers as for no
    // connection, and reachabilityFlags falls back to 0.
    fake_->setFlags(monitor->reachabilityRef(), c.flags);
    monitor->setReachableOnWWAN(c.reachableOnWWAN);
    EXPECT_EQ(monitor->isReachable(), c.reachable);
    EXPECT_EQ(monitor->isReachableViaWWAN(), c.viaWWAN);
    EXPECT_EQ(monitor->isReachableViaWiFi(), c.viaWiFi);
    EXPECT_EQ(monitor->currentReachabilityStatus(), c.status);
    EXPECT_EQ(monitor->currentReachabilityString(), c.text);
    EXPECT_EQ(monitor->currentReachabilityFlags(), c.picture);
    EXPECT_EQ(monitor->reachabilityFlags(), c.flags.value_or(0));
  }
  // Each factory watches its own kind of target, and a null address yields no monitor at all.
  EXPECT_EQ(DUD4EDReachability::reachabilityForLocalWiFi()->reachabilityRef(), ReachabilityTarget::localWiFi());
  EXPECT_EQ(DUD4EDReachability::reachabilityWithHostname("kit.invalid")->reachabilityRef(),
            ReachabilityTarget::hostName("kit.invalid"));
  EXPECT_EQ(DUD4EDReachability::reachabilityWithAddress(nullptr), nullptr);
}

// Starting the notifier keeps the monitor alive after its last owner goes out of scope. The
// platform's own Reachability object neither starts notifying nor hears the kit's report.
TEST_F(DUD4EDReachabilityTest, StartedWatchKeepsItsMonitorAndSharesNothingWithTheApplications) {
  auto applications = Reachability::reachabilityForInternetConnection();
  // The counters live in shared_ptrs captured by value, so the blocks stay valid whenever they
  // run.
  auto applicationReports = std::make_shared<std::atomic<int>>(0);
  applications->setReachableBlock([applicationReports](Reachability&) { ++*applicationReports; });

  auto kitReports = std::make_shared<std::atomic<int>>(0);
  std::weak_ptr<DUD4EDReachability> weak;
  {
    auto monitor = DUD4EDReachability::reachabilityForInternetConnection();
    monitor->setReachableBlock([kitReports](Reachability&) { ++*kitReports; });
    ASSERT_TRUE(monitor->startNotifier());
    weak = monitor;
  }
  // The test pumps the main loop until exactly one report has reached the kit's block.
  ASSERT_TRUE(pumpUntil([&] { return kitReports->load() == 1; }));
  // A successful lock shows that something besides the dropped local still owns the started
  // monitor.
  auto kept = weak.lock();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->isNotifying());
  EXPECT_FALSE(applications->isNotifying());
  EXPECT_EQ(applicationReports->load(), 0);

  kept->stopNotifier();
  kept.reset();
  // After the notifier stops and the last strong reference is dropped, the release can happen on a
  // later loop pass, so the test pumps until the weak pointer expires.
  ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

// Two applications on one device: their own defaults, the device's pasteboards. launch() is a new
// process of one of them.
class DUD4EDFreeUDIDTest : public ::testing::Test {
 protected:
  // Pasteboards are backed by a temporary folder, and each call runs inside a peer application
  // that has defaults of its own.
  DUD4EDFreeUDIDTest()
      : folder_(ns::paths::makeTemporaryDirectory("qm-dud4ed")),
        app_(std::make_shared<ui::PeerApplication>("com.example.kit", std::vector<std::string>{})) {
    newProcess();
  }
  // Tear-down clears the identifier caches again and returns pasteboards to their default backing.
  // It then deletes the folder, ignoring removal errors through the error_code overload.
  ~DUD4EDFreeUDIDTest() override {
    newProcess();
    ui::Pasteboard::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Clearing both the kit's and the shared identifier caches, while the pasteboards stay on the
  // same folder, models a process restart: persistent boards and defaults survive, and in-memory
  // values do not.
  void newProcess() {
    DUD4EDFreeUDID::resetForTesting();
    FreeUDID::resetForTesting();
    ui::Pasteboard::resetForTesting(folder_);
  }

  struct Result {
    std::string value;
    ns::ErrorPtr status;
  };
  // launch restarts first, so the value is worked out from storage. call reuses the cache, as the
  // "in cache" status shows.
  Result launch() {
    newProcess();
    return call();
  }
  Result call() {
    Result result;
    // Running inside app_ makes the identifier read and write that application's defaults.
    app_->run([&] { result.value = DUD4EDFreeUDID::valueWithError(&result.status); });
    return result;
  }

  static std::string slotName(int slot) { return "org.FreeUDID.slot." + std::to_string(slot); }
  // The record is archived and stored under the type "org.FreeUDID" on a persistent board, which
  // is created on demand. This is the form the identifier reads back.
  void writeSlot(int slot, const ns::Dictionary& record) {
    auto board = ui::Pasteboard::pasteboardWithName(slotName(slot), true);
    board->setPersistent(true);
    board->setData(*ns::KeyedArchiver::archivedDataWithRootObject(record), "org.FreeUDID");
  }
  ns::Dictionary slotRecord(int slot) {
    // Passing false means the board is not created, so an absent slot yields an empty dictionary.
    auto board = ui::Pasteboard::pasteboardWithName(slotName(slot), false);
    return board ? DUD4EDFreeUDID::_getDictFromPasteboard(*board) : ns::Dictionary{};
  }
  ns::UserDefaults& defaults() { return *app_->userDefaults(); }

  // Every outcome carries a status in the "org.FreeUDID" domain, and its code and description are
  // checked together.
  static void expectStatus(const Result& result, int64_t code, const std::string& text) {
    ASSERT_NE(result.status, nullptr);
    EXPECT_EQ(result.status->domain(), "org.FreeUDID");
    EXPECT_EQ(result.status->code(), code);
    EXPECT_EQ(result.status->userInfo().get("description").stringValue(), text);
  }

  // Two 40-character values, the same length as a made identifier, that differ at every position.
  const std::string kA = std::string(40, 'a');
  const std::string kB = std::string(40, 'b');
  std::string folder_;
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<ui::PeerApplication> app_;
};

// A first launch makes a 40-character lowercase hex value and writes it both into the
// application's defaults, under a "FreeUDID" dictionary, and into slot 0. The shared FreeUDID
// class then returns the same value, and a second call without a restart reports it from cache.
TEST_F(DUD4EDFreeUDIDTest, FreshDeviceValueIsSharedWithTheOtherNames) {
  Result made = launch();
  ASSERT_EQ(made.value.size(), 40u);
  EXPECT_EQ(made.value.find_first_not_of("0123456789abcdef"), std::string::npos) << made.value;
  expectStatus(made, 0, "FreeUDID succesfully retrieved");
  EXPECT_EQ(defaults().objectForKey("FreeUDID")["FreeUDID"].stringValue(), made.value);
  EXPECT_EQ(slotRecord(0).get("FreeUDID").stringValue(), made.value);

  std::string pushValue;
  app_->run([&] { pushValue = FreeUDID::value(); });
  EXPECT_EQ(pushValue, made.value);

  Result again = call();
  EXPECT_EQ(again.value, made.value);
  expectStatus(again, 0, "FreeUDID in cache from first call");
}

// Slots 0 and 1 both hold kA from other applications, while this application's defaults hold kB.
// The stored kB wins, and code 2 reports the disagreement.
TEST_F(DUD4EDFreeUDIDTest, StoredValueUnlikeMostSlotsComesBackWithADiscrepancy) {
  writeSlot(0, {{"FreeUDID", kA}, {"FreeUDID_appUID", "peer-0"}});
  writeSlot(1, {{"FreeUDID", kA}, {"FreeUDID_appUID", "peer-1"}});
  defaults().setObject(ns::Dictionary{{"FreeUDID", kB}, {"FreeUDID_appUID", "mine"}}, "FreeUDID");
  Result result = launch();
  EXPECT_EQ(result.value, kB);
  expectStatus(result, 2,
               "Found a discrepancy between stored FreeUDID (reliable) and redundant copies; one of the apps on the "
               "device is most likely corrupting the FreeUDID protocol");
}

TEST_F(DUD4EDFreeUDIDTest, OptOutHoldsOnlyWhereTheOwnSlotAgrees) {
  // The clock is held at the same second as the opt-out stamp.
  ns::ScopedManualClock clock(1400000000);
  const ns::Date when{1400000000};
  defaults().setObject("APP-1", "FreeUDID_appUID");
  const ns::Dictionary optedOut{{"FreeUDID", kA}, {"FreeUDID_appUID", "APP-1"}, {"FreeUDID_slot", slotName(0)},
                                {"FreeUDID_optOutTS", when}};
  defaults().setObject(optedOut, "FreeUDID");

  // While slot 0, the slot named in the defaults record, carries the same opt-out stamp, the value
  // is forty zeros and code 1 names the application id.
  writeSlot(0, optedOut);
  Result out = launch();
  EXPECT_EQ(out.value, std::string(40, '0'));
  expectStatus(out, 1, "Application with unique id APP-1 is opted-out from FreeUDID as of 2014-05-13 16:53:20 +0000");

  // Once slot 0 lacks the stamp, the opt-out in the defaults is not honoured, and the stored kA
  // comes back with code 0.
  writeSlot(0, {{"FreeUDID", kA}, {"FreeUDID_appUID", "APP-1"}});
  Result in = launch();
  EXPECT_EQ(in.value, kA);
  expectStatus(in, 0, "FreeUDID succesfully retrieved");
}

}  // namespace

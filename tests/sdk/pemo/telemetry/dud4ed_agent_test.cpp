// The module as the kit drives it: sessions on the manual clock, events and their JSON, and the
// report strategies over the reachability fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/carrier.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "tests/sdk/pemo/telemetry/telemetry_fixture.h"

namespace {

using namespace qmtest;

// Adds helpers on top of the shared telemetry fixture, whose collector records uploaded events and
// whose clock the tests set by hand.
class DUD4EDAgentTest : public TelemetryTest {
 protected:
  // Posts a named notification on the default center; this is how the tests signal application
  // lifecycle changes to the module.
  static void post(const char* name) { ns::NotificationCenter::defaultCenter().postNotificationName(name); }
  // The session ids of the session starts collected so far.
  std::vector<int64_t> sessionStarts() const {
    std::vector<int64_t> ids;
    for (const auto& event : collector_.events()) {
      // Event type 2 marks a session start, and si holds that session's id.
      if (event["et"].int64Value() == 2) ids.push_back(event["si"].int64Value());
    }
    return ids;
  }
};

TEST_F(DUD4EDAgentTest, StartSendsTheSessionStartWithTheEnvironmentAtOnce) {
  // The carrier is in place only around start, so the environment written with the session start
  // must already hold it; ev.op, 46001, is the carrier's second and third fields joined.
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(dev::Carrier{"op", "460", "01", "cn", true});
  DUD4EDHelper::getInstance().resetForTesting();
  DUD4ED::start4VOVeduror("100");
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(std::nullopt);
  drainTelemetry();

  const auto events = collector_.events();
  // Exactly one event is expected: the session start is uploaded at once, with no other event
  // needed to flush it.
  ASSERT_EQ(events.size(), 1u);
  const ns::Value& event = events[0];
  // The key is the argument 100 with the prefix Iqc, and ev.ch carries the channel named in the
  // start function.
  EXPECT_EQ(event["ky"], ns::Value("Iqc100"));
  EXPECT_EQ(event["et"], ns::Value(2));
  // The first session id is 11; later starts in the next test count up by 11, giving 22, 33 and
  // 44.
  EXPECT_EQ(event["si"], ns::Value(11));
  EXPECT_EQ(event["ts"], ns::Value(static_cast<int64_t>(kStart)));
  EXPECT_EQ(event["mc"], ns::Value("02:00:5E:AA:BB:0C"));
  EXPECT_EQ(event["ui"], ns::Value(DUD4EDHelper::getInstance().getEnv().deviceid));
  EXPECT_EQ(event["ut"], ns::Value(0));
  EXPECT_TRUE(event["jb"].isNil());
  const ns::Value& ev = event["ev"];
  EXPECT_EQ(ev["os"], ns::Value(2));
  EXPECT_EQ(ev["sv"], ns::Value("0.5.5"));
  EXPECT_EQ(ev["cn"], ns::Value("WIFI"));
  EXPECT_EQ(ev["ch"], ns::Value("VOVeduror"));
  EXPECT_EQ(ev["tz"], ns::Value("Asia/Shanghai"));
  EXPECT_EQ(ev["op"], ns::Value("46001"));
  EXPECT_EQ(ev["sr"], ns::Value("640x1136"));
  // cfg lists parts 1 and 2 as empty dictionaries while no online configuration is held.
  EXPECT_EQ(event["cfg"], ns::Value(ns::Dictionary{{"1", ns::Dictionary{}}, {"2", ns::Dictionary{}}}));
  // With no online configuration, the send period is 1440 minutes and the report strategy is 5.
  EXPECT_EQ(DUD4EDConfig::getInstance()->sendPeriodMinutes(), 1440u);
  EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), 5);
}

TEST_F(DUD4EDAgentTest, ActivationAfterTheIdleTimeoutOrMidnightStartsANewSession) {
  DUD4ED::start4VOVeduror("100");
  // 29 seconds is short of the idle timeout, so this activation keeps session 11.
  clock_->advance(29);
  post(ns::UIApplicationDidBecomeActiveNotification);
  drainTelemetry();
  EXPECT_EQ(sessionStarts(), (std::vector<int64_t>{11}));

  // Another 30 seconds passes the timeout, so the foreground notification starts session 22.
  clock_->advance(30);
  post(ns::UIApplicationWillEnterForegroundNotification);
  drainTelemetry();
  EXPECT_EQ(sessionStarts(), (std::vector<int64_t>{11, 22}));

  // Leaving and activity without the timeout test never start one.
  clock_->advance(300);
  post(ns::UIApplicationWillResignActiveNotification);
  DUD4ED::trackCustomEvent("a", {});
  // stopSession makes the next activation start one.
  DUD4ED::stopSession();
  // After stopSession, this activation starts session 33 with no time passing.
  post(ns::UIApplicationDidBecomeActiveNotification);
  drainTelemetry();
  EXPECT_EQ(sessionStarts(), (std::vector<int64_t>{11, 22, 33}));

  // The last event before midnight stays in session 33; the first event at midnight opens session
  // 44 and is itself filed under it, so the new session starts before the event is written.
  clock_->set(kMidnight - 1);
  DUD4ED::trackCustomEvent("b", {});
  clock_->set(kMidnight);
  DUD4ED::trackCustomEvent("c", {});
  drainTelemetry();
  EXPECT_EQ(sessionStarts(), (std::vector<int64_t>{11, 22, 33, 44}));
  const auto events = collector_.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["ei"], ns::Value("c"));
  EXPECT_EQ(events.back()["si"], ns::Value(44));
}

TEST_F(DUD4EDAgentTest, TimedEventsReportTheirDuration) {
  DUD4ED::startWithAppkey("k");
  // A begin and an end with no clock advance between them still report a duration of 1.
  DUD4ED::trackCustomEventBegin("same", {"x"});
  DUD4ED::trackCustomEventEnd("same", {"x"});
  DUD4ED::trackCustomEvent("plain", {"y"});
  DUD4ED::trackCustomKeyValueEventBegin("kv", ns::Dictionary{{"a", "b"}});
  clock_->advance(5);
  // A second begin of an open key keeps the first start.
  DUD4ED::trackCustomKeyValueEventBegin("kv", ns::Dictionary{{"a", "b"}});
  clock_->advance(5);
  DUD4ED::trackCustomKeyValueEventEnd("kv", ns::Dictionary{{"a", "b"}});
  // Ends of keys that are not open report nothing.
  DUD4ED::trackCustomKeyValueEventEnd("kv", ns::Dictionary{{"a", "b"}});
  DUD4ED::trackCustomEventEnd("never", {});
  DUD4ED::trackCustomKeyValueEvent("", ns::Dictionary{{"a", "b"}});
  drainTelemetry();

  const auto events = collector_.events();
  // Four events arrive: the session start, "same", "plain" and "kv"; the repeated end, the end of
  // "never" and the key-value event with an empty id add nothing.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1]["ei"], ns::Value("same"));
  EXPECT_EQ(events[1]["du"], ns::Value(1));
  EXPECT_EQ(events[1]["ar"], ns::Value(ns::Array{"x"}));
  EXPECT_EQ(events[2]["ei"], ns::Value("plain"));
  EXPECT_TRUE(events[2]["du"].isNil());
  EXPECT_TRUE(events[2]["kv"].isNil());
  // kv is timed for 10 seconds from its first begin; key-value events carry et 1000 and kv in
  // place of ar.
  EXPECT_EQ(events[3]["du"], ns::Value(10));
  EXPECT_EQ(events[3]["kv"], ns::Value(ns::Dictionary{{"a", "b"}}));
  EXPECT_TRUE(events[3]["ar"].isNil());
  EXPECT_EQ(events[3]["et"], ns::Value(1000));
}

TEST_F(DUD4EDAgentTest, TimingKeysAndTheirLimit) {
  // A plain timing key is the id, "[" and the arguments joined; a key-value key is the id, "{" and
  // each key followed by its value, so a begin and an end with equal inputs match.
  EXPECT_EQ(DUD4EDAgent::getCustomeEventKey("e", {"a", "b"}), "e[ab");
  EXPECT_EQ(DUD4EDAgent::getCustomeKeyValueEventKey("e", ns::Dictionary{{"k", "v"}, {"n", 2}}), "e{kvn2");

  // With one open timing allowed, the second begin is refused, so its end finds nothing and only
  // "first" follows the session start.
  DUD4EDConfig::getInstance()->setMaxParallelTimingEvents(1);
  DUD4ED::startWithAppkey("k");
  DUD4ED::trackCustomEventBegin("first", {});
  DUD4ED::trackCustomEventBegin("second", {});
  DUD4ED::trackCustomEventEnd("second", {});
  DUD4ED::trackCustomEventEnd("first", {});
  drainTelemetry();
  EXPECT_EQ(collectedIds(), (std::vector<std::string>{"<session>", "first"}));
}

TEST_F(DUD4EDAgentTest, TheAccountEventGoesOutOnceUnlessReportedAgain) {
  DUD4EDConfig::getInstance()->setPemo("p1");
  DUD4ED::startWithAppkey("k");
  DUD4ED::trackCustomEvent("a", {});
  // The account is read when the event is written.
  drainTelemetry();
  DUD4ED::reportPemo("p2");
  drainTelemetry();
  const auto events = collector_.events();
  std::vector<std::string> accounts;
  for (const auto& event : events) {
    // Event type 1001 is the account event, and it carries the account under pemo.
    if (event["et"].int64Value() == 1001) accounts.push_back(event["pemo"].stringValue());
  }
  // p1 goes out once, with the first event written; reportPemo with p2 sends the account event
  // again.
  EXPECT_EQ(accounts, (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(DUD4EDAgentTest, StrategyZeroDropsWhenReachableAndStoresWhenNot) {
  DUD4EDConfig::getInstance()->setReportStrategy(0);
  // kCellular makes the network reachable, and strategy 0 then drops each event without sending or
  // storing it.
  flags_->setFlags(kCellular);
  DUD4ED::startWithAppkey("k");
  DUD4ED::trackCustomEvent("up", {});
  drainTelemetry();
  EXPECT_TRUE(collector_.events().empty());
  EXPECT_TRUE(rows().empty());

  // With no flags the network is unreachable, so the event is stored; the row's first column holds
  // the event's JSON.
  flags_->setFlags(0);
  DUD4ED::trackCustomEvent("down", {});
  drainTelemetry();
  EXPECT_TRUE(collector_.events().empty());
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0][0]->find("\"down\""), std::string::npos);
}

TEST_F(DUD4EDAgentTest, ThePeriodRuleSendsOnceTheSendPeriodHasPassed) {
  flags_->setFlags(kCellular);
  DUD4ED::start4VOVeduror("100");
  drainTelemetry();
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // Start sets the sent timestamp to the start time, so "a" falls inside the period and is stored
  // next to the session start, giving two rows.
  EXPECT_EQ(defaults->integerForKey(kDUD4EDSentTimestampKey), static_cast<int64_t>(kStart));
  DUD4ED::trackCustomEvent("a", {});
  drainTelemetry();
  EXPECT_TRUE(collector_.events().empty());
  EXPECT_EQ(rows().size(), 2u);

  // 1441 minutes passes the 1440-minute period, so the stored session start and "a" go out first,
  // followed by a new session start.
  clock_->advance(1441 * 60);
  DUD4ED::trackCustomEvent("b", {});
  drainTelemetry();
  const auto ids = collectedIds();
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
            (std::vector<std::string>{"<session>", "a", "<session>"}));
  // The sent timestamp moves to the time of this send.
  EXPECT_EQ(defaults->integerForKey(kDUD4EDSentTimestampKey), static_cast<int64_t>(kStart + 1441 * 60));
}

TEST_F(DUD4EDAgentTest, StrategyTwoSendsOnceABatchHasGathered) {
  DUD4EDConfig::getInstance()->setReportStrategy(2);
  // With a batch size of 3, the session start and "a" leave the store one short; "b" sends all
  // three and empties the store.
  DUD4EDConfig::getInstance()->setMinBatchReportCount(3);
  flags_->setFlags(kCellular);
  DUD4ED::startWithAppkey("k");
  DUD4ED::trackCustomEvent("a", {});
  drainTelemetry();
  EXPECT_TRUE(collector_.events().empty());
  DUD4ED::trackCustomEvent("b", {});
  drainTelemetry();
  EXPECT_EQ(collectedIds(), (std::vector<std::string>{"<session>", "a", "b"}));
  EXPECT_TRUE(rows().empty());
}

TEST_F(DUD4EDAgentTest, AFailedImmediateSendStoresTheEventAndTheSwitchStopsEverything) {
  // Status 500 fails the immediate send of the session start, and the event is stored instead.
  collector_.setReply(500);
  DUD4ED::startWithAppkey("k");
  drainTelemetry();
  EXPECT_EQ(rows().size(), 1u);

  // A success sends what was stored after it.
  collector_.setReply(200);
  collector_.clear();
  DUD4ED::trackCustomEvent("a", {});
  drainTelemetry();
  // The new event goes first and the stored session start follows it, after which the store is
  // empty.
  EXPECT_EQ(collectedIds(), (std::vector<std::string>{"a", "<session>"}));
  EXPECT_TRUE(rows().empty());

  collector_.clear();
  // With stat disabled, neither events nor new sessions produce uploads or rows.
  DUD4EDConfig::getInstance()->setStatEnable(false);
  DUD4ED::trackCustomEvent("off", {});
  DUD4ED::startNewSession();
  drainTelemetry();
  EXPECT_TRUE(collector_.events().empty());
  EXPECT_TRUE(rows().empty());
}

}  // namespace

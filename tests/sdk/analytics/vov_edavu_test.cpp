/*
 * Exercises VovEdavu's public calls on a device that starts inactive and offline, with only a
 * loopback interface, so records stay in memory where lists() can inspect them. Tests start the
 * kit, make the app active with activate(), record events, move the clock and resign. They then
 * check the launch, event and terminate records, how timed and key-value begins pair with their
 * ends, and what a stop clears or keeps. Other tests cover repeated starts, the delayed first
 * session, report policy mapping and storage, the send interval range, the delegate's fallback
 * values and the wrapper fields.
 */
#include "src/sdk/analytics/vov_edavu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu_internal.h"
#include "tests/sdk/analytics/analytics_fixture.h"

namespace {

constexpr double kStart = 1400000000;  // 2014-05-14 00:53:20 in the fixture's zone

class VovEdavuTest : public analyticstest::AnalyticsTest {
 protected:
  VovEdavuTest() {
    clock_->set(kStart);
    // Launching: inactive until the kit has started. Offline, so that every record stays in memory.
    app().resignActive();
    dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{analyticstest::ipv4("lo0", true)});
    // Blocking waits are recorded in waits_ instead of sleeping, so a test can check which waits a
    // stop made.
    VovEdavu::setBlockingWait([this](double seconds) { waits_.push_back(seconds); });
  }

  static ui::Application& app() { return *ui::Application::sharedApplication(); }
  // Waits for queued work first, so the snapshot includes every record made so far.
  static VovEdavuInternal::Lists lists() {
    VovEdavu::waitUntilIdle();
    return VovEdavu::sharedInternal()->lists();
  }
  // Becomes active and lets the launch record be made.
  static void activate() {
    app().becomeActive();
    VovEdavu::waitUntilIdle();
  }
  // Builds the kit's session id: the whole seconds as digits, then the key. The int cast drops any
  // fraction.
  static std::string sessionFor(double seconds, const std::string& key = "KEY") {
    return VDANUtil::md5Value(std::to_string(static_cast<int>(seconds)) + key);
  }

  std::vector<double> waits_;
};

// Report policy 7 (sent at each stop) keeps the lists in memory over a stop while offline.
TEST_F(VovEdavuTest, SessionMakesLaunchEventAndTerminateRecords) {
  VovEdavu::startWithAppkey("KEY", 7, "beta");
  // Given 7 maps to policy 2 on this OS version.
  ASSERT_EQ(2, VovEdavu::reportPolicy());
  activate();
  clock_->advance(3);
  VovEdavu::event("1100_click_reg_btn");
  // 3 plus 7198 makes 7201 seconds in all, past the two-hour limit, so the terminate reports 60
  // seconds.
  clock_->advance(7198);
  app().resignActive();

  auto l = lists();
  const std::string session = sessionFor(kStart);
  ASSERT_EQ(1u, l.launches.size());
  EXPECT_EQ(ns::Value(ns::Dictionary{{"date", "2014-05-14"}, {"time", "00:53:20"}, {"session_id", session}}),
            l.launches[0]);
  ASSERT_EQ(1u, l.events.size());
  EXPECT_EQ(ns::Value(ns::Dictionary{{"date", "2014-05-14"},
                                     {"time", "00:53:23"},
                                     {"label", "1100_click_reg_btn"},
                                     {"ts", kStart + 3},
                                     {"tag", "1100_click_reg_btn"},
                                     {"acc", 1},
                                     {"session_id", session}}),
            l.events[0]);
  ASSERT_EQ(1u, l.terminates.size());
  EXPECT_EQ(ns::Value(ns::Dictionary{
                {"date", "2014-05-14"}, {"time", "02:53:21"}, {"session_id", session}, {"duration", 60.0}}),
            l.terminates[0]);
  // The stop under this policy made one blocking wait of one second; the default-policy stop in
  // the next-but-one test makes none.
  EXPECT_EQ(std::vector<double>{1.0}, waits_);
  // After a stop there is no current session.
  EXPECT_EQ(std::nullopt, VovEdavu::currentSessionID());
  EXPECT_EQ("beta", VovEdavu::sharedInstance()->channelId());
}

TEST_F(VovEdavuTest, OverlongSessionsReportSixtySeconds) {
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  // Up to 7200 seconds the duration is whole seconds cut toward zero, so 59.9 gives 59 and 0.5
  // gives 0; 7201 is reported as 60.
  const struct {
    double seconds;
    double duration;
  } cases[] = {{7201, 60}, {7200, 7200}, {59.9, 59}, {0.5, 0}};
  for (const auto& c : cases) {
    activate();
    clock_->advance(c.seconds);
    app().resignActive();
    // The stops' job file comes back at each launch, so the newest terminate is last.
    auto l = lists();
    ASSERT_FALSE(l.terminates.empty());
    EXPECT_EQ(ns::Value(c.duration), l.terminates.back()["duration"]) << c.seconds;
  }
  // A new session id for every session.
  EXPECT_EQ(sessionFor(clock_->now()), VovEdavu::sessionID());
}

TEST_F(VovEdavuTest, StopEmptiesTheListsButKeepsWaitingKeyValueEvents) {
  VovEdavu::startWithAppkey("KEY");
  activate();
  VovEdavu::event("e");
  VovEdavu::beginEvent("timed");
  VovEdavu::beginEvent("kv", "pk", ns::Dictionary{{"a", "b"}});
  app().resignActive();
  auto l = lists();
  EXPECT_TRUE(l.launches.empty());
  EXPECT_TRUE(l.events.empty());
  EXPECT_TRUE(l.terminates.empty());
  EXPECT_TRUE(l.eventBeginTimes.empty());
  // The pending key-value begin survives the stop, unlike the plain timed begin.
  EXPECT_EQ(1u, l.ekvBeginTimes.size());
  // The default policy's stop makes no blocking wait.
  EXPECT_TRUE(waits_.empty());
}

TEST_F(VovEdavuTest, EventIdsAreCheckedByTheirUTF8Bytes) {
  VovEdavu::startWithAppkey("KEY");
  std::string chinese;
  for (int i = 0; i < 43; ++i) chinese += "秘";  // 129 bytes
  // The limit is 128 bytes, not characters: 128 ASCII bytes pass, while 43 three-byte characters
  // (129 bytes) fail. Blank ids and a null id are refused with the same warning, which prints null
  // as "(null)". " e " passes since it has a non-blank character.
  const struct {
    std::optional<std::string> id;
    bool recorded;
  } cases[] = {
      {std::string(128, 'e'), true}, {chinese, false}, {"   ", false}, {"\t", false}, {std::nullopt, false},
      {" e ", true},
  };
  for (const auto& c : cases) {
    ns::LogCapture log;
    // Counts before and after each call, since accepted ids pile up across cases.
    size_t before = lists().events.size();
    VovEdavu::event(c.id);
    EXPECT_EQ(before + (c.recorded ? 1 : 0), lists().events.size()) << c.id.value_or("(null)");
    std::string warning = "(Warning) Dedov event_id (" + c.id.value_or("(null)") + ") max bytes length > 128";
    EXPECT_EQ(!c.recorded, log.contains(warning)) << warning;
  }
}

TEST_F(VovEdavuTest, EventFormsFillLabelCountAndDuration) {
  VovEdavu::startWithAppkey("KEY");
  VovEdavu::eventAcc("a", 3);
  VovEdavu::eventLabelAcc("b", "lb", 0);
  VovEdavu::eventDurations("c", 1500);
  VovEdavu::eventLabelDurations("d", "ld", 20);
  VovEdavu::event("e", "le");
  auto events = lists().events;
  ASSERT_EQ(5u, events.size());
  // Rows follow the calls in order. eventAcc gives its count and no label, and a zero count is
  // left out. The duration forms use the id as the label when none is given and add acc 1. event
  // with a label adds acc 1 and no du.
  const struct {
    const char* label;
    ns::Value acc;
    ns::Value du;
  } expected[] = {{nullptr, 3, {}}, {"lb", {}, {}}, {"c", 1, 1500}, {"ld", 1, 20}, {"le", 1, {}}};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(expected[i].label ? ns::Value(expected[i].label) : ns::Value(), events[i]["label"]) << i;
    EXPECT_EQ(expected[i].acc, events[i]["acc"]) << i;
    EXPECT_EQ(expected[i].du, events[i]["du"]) << i;
  }
}

TEST_F(VovEdavuTest, AnEndMeasuresTheNewestBeginOfItsIdAndLabel) {
  VovEdavu::startWithAppkey("KEY");
  VovEdavu::endEvent("load");  // no begin: nothing
  VovEdavu::beginEvent("load");
  clock_->advance(1);
  VovEdavu::beginEvent("load");
  // Begins are keyed by id plus label, and the label defaults to the id, so this begin sits under
  // "loadother" while the two above share "loadload".
  VovEdavu::beginEvent("load", "other");
  clock_->advance(2);
  VovEdavu::endEvent("load");
  auto l = lists();
  ASSERT_EQ(1u, l.events.size());
  // The end pairs with the newest begin, made at kStart + 1, two seconds earlier. ts is the
  // begin's time, and no acc is written.
  EXPECT_EQ(ns::Value(2000), l.events[0]["du"]);
  EXPECT_EQ(ns::Value(kStart + 1), l.events[0]["ts"]);
  EXPECT_EQ(ns::Value("load"), l.events[0]["label"]);
  EXPECT_FALSE(l.events[0].asDictionary()->contains("acc"));
  EXPECT_EQ(1u, l.eventBeginTimes["loadload"].size());
  EXPECT_EQ(1u, l.eventBeginTimes["loadother"].size());

  // The earlier begin is still waiting.
  VovEdavu::endEvent("load");
  l = lists();
  ASSERT_EQ(2u, l.events.size());
  // The older begin, from kStart, ends at kStart + 3, which gives 3000 ms.
  EXPECT_EQ(ns::Value(3000), l.events[1]["du"]);
}

TEST_F(VovEdavuTest, TimedEventsOfSixHoursAreDroppedWithTheirBegin) {
  VovEdavu::startWithAppkey("KEY");
  VovEdavu::beginEvent("long");
  // Exactly six hours is too long: the end drops the event and removes its begin, so the second
  // end finds nothing.
  clock_->advance(6 * 3600);
  VovEdavu::endEvent("long");
  VovEdavu::endEvent("long");
  VovEdavu::beginEvent("kv", "pk", ns::Dictionary{{"a", "b"}});
  clock_->advance(6 * 3600);
  // A key-value span of six hours is dropped the same way, together with its begin and session
  // entries.
  VovEdavu::endEventPrimarykey("kv", "pk");
  auto l = lists();
  EXPECT_TRUE(l.events.empty());
  EXPECT_TRUE(l.eventBeginTimes.empty());
  EXPECT_TRUE(l.ekvBeginTimes.empty());
  EXPECT_TRUE(l.currentEkvArray.empty());
  EXPECT_TRUE(l.ekvSession.empty());

  VovEdavu::beginEvent("short");
  // A millisecond short of six hours is kept.
  clock_->advance(6 * 3600 - 0.001);
  VovEdavu::endEvent("short");
  EXPECT_EQ(1u, lists().events.size());
}

TEST_F(VovEdavuTest, KeyValueEventsTravelOncePerSession) {
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  activate();
  const std::string first = VovEdavu::sessionID();
  ns::Dictionary twelve;
  for (int i = 0; i < 12; ++i) twelve.set("k" + std::to_string(i), "v");
  // Twelve attributes are cut to ten, so with id and ts the record holds twelve keys. The empty
  // dictionary below makes no record.
  VovEdavu::event("share", twelve);
  VovEdavu::event("empty", ns::Dictionary{});
  VovEdavu::beginEvent("read", "42", ns::Dictionary{{"page", "detail"}});
  clock_->advance(4);
  VovEdavu::endEventPrimarykey("read", "42");
  auto l = lists();
  ASSERT_EQ(2u, l.currentEkvArray.size());
  EXPECT_EQ(12u, l.currentEkvArray[0].count());
  EXPECT_EQ(ns::Value(4000), l.currentEkvArray[1]["du"]);
  // ekvSession maps the session id to an array equal to currentEkvArray.
  EXPECT_EQ(ns::Value(l.currentEkvArray), l.ekvSession.get(first));

  // The stop moves the session's batch into ekv as one dictionary keyed by the session id and
  // clears the per-session state.
  app().resignActive();
  l = lists();
  ASSERT_EQ(1u, l.ekv.size());
  EXPECT_EQ(2u, l.ekv[0][first].count());
  EXPECT_TRUE(l.ekvSession.empty());
  EXPECT_TRUE(l.currentEkvArray.empty());

  // The next session's batch stands alone beside the first, which came back from the job file.
  clock_->advance(10);
  activate();
  VovEdavu::event("share", ns::Dictionary{{"to", "kalo"}});
  app().resignActive();
  l = lists();
  ASSERT_EQ(2u, l.ekv.size());
  EXPECT_EQ(2u, l.ekv[0][first].count());
  EXPECT_EQ(1u, l.ekv[0].count());
  // The second session began at kStart + 14: the 4 seconds of the read plus the 10 above.
  EXPECT_EQ(1u, l.ekv[1][sessionFor(kStart + 14)].count());
  EXPECT_EQ(1u, l.ekv[1].count());
}

TEST_F(VovEdavuTest, SecondStartAddsNoObservers) {
  VovEdavu::startWithAppkey("KEY");
  size_t observers = ns::NotificationCenter::defaultCenter().observerCount();
  // A second start with another key adds no observers, and neither does setting an empty delegate.
  // The launch's session id uses the later key.
  VovEdavu::startWithAppkey("KEY2");
  VovEdavu::setDelegate(std::weak_ptr<VovEdavuDelegate>());
  EXPECT_EQ(observers, ns::NotificationCenter::defaultCenter().observerCount());
  activate();
  EXPECT_EQ(1u, lists().launches.size());
  EXPECT_EQ(ns::Value(sessionFor(kStart, "KEY2")), lists().launches[0]["session_id"]);
}

TEST_F(VovEdavuTest, FirstSessionStartsOneSecondAfterStartWhenAlreadyActive) {
  app().becomeActive();
  // A null key is stored as an empty string and enters the session digest as such.
  VovEdavu::startWithAppkey(std::nullopt);
  EXPECT_EQ(std::nullopt, VovEdavu::currentSessionID());
  EXPECT_EQ("", VovEdavu::sharedInstance()->appKey());
  // The app was already active, so the first session waits one second after the start: nothing at
  // 0.99 seconds, and a launch at 1.0 whose id uses that second.
  clock_->advance(0.99);
  EXPECT_TRUE(lists().launches.empty());
  clock_->advance(0.01);
  auto l = lists();
  ASSERT_EQ(1u, l.launches.size());
  EXPECT_EQ(ns::Value(sessionFor(kStart + 1, "")), l.launches[0]["session_id"]);

  // Becoming active before the second is up starts the first session only once.
  VovEdavu::resetForTesting();
  app().resignActive();
  VovEdavu::startWithAppkey("");
  activate();
  clock_->advance(5);
  EXPECT_EQ(1u, lists().launches.size());
}

TEST_F(VovEdavuTest, StoredReportPolicyOverridesTheStartCall) {
  // A stored "report_policy" beats the start call's policy. reportPolicy() answers the mapped 2
  // and policy() the raw 7.
  defaults()->setInteger(7, "report_policy");
  VovEdavu::startWithAppkey("KEY");
  EXPECT_EQ(2, VovEdavu::reportPolicy());
  EXPECT_EQ(7, VovEdavu::sharedInternal()->policy());
}

TEST_F(VovEdavuTest, ReportPolicyMapping) {
  // Given 4 maps to 3 and 6 stays 6. Given 7 maps to 2 on OS 4.0 and 7.0 but to 1 on 3.1.3, and
  // every other value listed, including 0, -1 and 9, maps to 1. policy() keeps the value given.
  const struct {
    int given;
    const char* os;
    int mapped;
  } cases[] = {{4, "7.0", 3}, {6, "7.0", 6}, {7, "4.0", 2}, {7, "3.1.3", 1}, {5, "7.0", 1},
               {0, "7.0", 1}, {2, "7.0", 1}, {3, "7.0", 1}, {-1, "7.0", 1}, {9, "7.0", 1}};
  for (const auto& c : cases) {
    dev::DeviceFacts::shared().setSystemVersion(c.os);
    VovEdavu::setReportPolicy(c.given);
    EXPECT_EQ(c.mapped, VovEdavu::reportPolicy()) << c.given << " on " << c.os;
    EXPECT_EQ(c.given, VovEdavu::sharedInternal()->policy());
  }
}

TEST_F(VovEdavuTest, SendIntervalStaysWithinItsRange) {
  // Values below 10 are raised to 10 and values from 10 to 86400 are kept. A value above 86400
  // falls back to 10 rather than to the maximum.
  const struct {
    double given;
    double stored;
  } cases[] = {{9.5, 10}, {10, 10}, {600, 600}, {86400, 86400}, {86401, 10}};
  for (const auto& c : cases) {
    VovEdavu::setLogSendInterval(c.given);
    EXPECT_EQ(c.stored, VovEdavu::logSendInterval()) << c.given;
  }
}

// Answers every selector but UserId and supplies fixed values; gender_ and age_ are public so the
// test can change them.
class Supplier : public VovEdavuDelegate {
 public:
  bool responds(Selector selector) const override { return selector != Selector::UserId; }
  std::optional<std::string> appKey() override { return "DKEY"; }
  std::optional<std::string> channelId() override { return ""; }
  int gender() override { return gender_; }
  int age() override { return age_; }
  int gender_ = 2;
  int age_ = 30;
};

TEST_F(VovEdavuTest, DelegateSuppliesWhatTheStartCallLeftOut) {
  auto vov = VovEdavu::sharedInstance();
  // Before any start the key is empty and the channel has its default.
  EXPECT_EQ("", vov->appKey());
  EXPECT_EQ("App Store", vov->channelId());

  auto supplier = std::make_shared<Supplier>();
  VovEdavu::setDelegate(supplier);
  EXPECT_EQ("DKEY", vov->appKey());
  // The delegate's empty channel is ignored in favour of the default.
  EXPECT_EQ("App Store", vov->channelId());
  EXPECT_EQ(2, vov->gender());
  EXPECT_EQ(30, vov->age());
  // The delegate doesn't answer UserId, so user_id() is empty.
  EXPECT_EQ("", vov->user_id());
  supplier->gender_ = 3;
  supplier->age_ = 201;
  // Out-of-range answers, gender 3 and age 201, read as 0.
  EXPECT_EQ(0, vov->gender());
  EXPECT_EQ(0, vov->age());

  VovEdavu::startWithAppkey("KEY", 1, "store");
  // Values from the start call win over the delegate's.
  EXPECT_EQ("KEY", vov->appKey());
  EXPECT_EQ("store", vov->channelId());
  supplier.reset();
  VovEdavu::resetForTesting();
  // After the reset, with the supplier gone, the key is empty again.
  EXPECT_EQ("", VovEdavu::sharedInstance()->appKey());
}

TEST_F(VovEdavuTest, WrapperFieldsIgnoreEmptyValues) {
  VovEdavu::setWrapperType("Unity", "");
  VovEdavu::setWrapperVersion(std::nullopt);
  // The type is kept, while the empty second argument and the null version both leave
  // wrapperVersion() unset.
  EXPECT_EQ(std::optional<std::string>("Unity"), VovEdavu::sharedInstance()->wrapperType());
  EXPECT_EQ(std::nullopt, VovEdavu::sharedInstance()->wrapperVersion());
}

}  // namespace

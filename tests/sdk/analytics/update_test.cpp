/*
 * Exercises the kit's online configuration and update checks against the fake server. A
 * configuration reply sets the report policy, interval, config time and named parameters; these
 * survive a relaunch through the stored defaults and go back in the next request. An update reply
 * shows an alert when no delegate is set. When a delegate or a named method takes the answer
 * instead, no alert appears. A last test shows that page views and location go only into the
 * terminate record of the session that logged them.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application_registry.h"
#include "tests/sdk/analytics/reporting_fixture.h"

namespace {

using analyticstest::kStart;

class UpdateTest : public analyticstest::ReportingTest {
 protected:
  // Tests here show alerts and install peer applications, and both are cleared before the base
  // fixture's teardown.
  ~UpdateTest() override {
    ui::AlertView::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
  }
};

TEST_F(UpdateTest, OnlineConfigurationKeepsIntervalInRangeAndPolicyForLaterStarts) {
  // report_interval 5 is stored as 10, while 86400 later is kept as given, so values below 10 are
  // raised to 10.
  server_.setConfigReply(
      R"({"report_policy": 6, "report_interval": 5, "config_update": "Yes", "last_config_time": "20140514",
          "online_params": {"feed_size": 20, "theme": "dark"}})");
  VovEdavu::startWithAppkey("KEY", 1, "store");
  VovEdavu::updateOnlineConfigSync();

  auto requests = server_.received(qmtest::FakeAnalyticsServer::kConfigPath);
  ASSERT_EQ(1u, requests.size());
  ns::Value sent = VDANUtil::JSONValue(*requests[0].content);
  EXPECT_EQ(ns::Value("online_config"), sent["type"]);
  EXPECT_EQ(ns::Value("store"), sent["channel"]);
  EXPECT_EQ(ns::Value("KEY"), sent["appkey"]);

  EXPECT_EQ(6, VovEdavu::reportPolicy());
  EXPECT_EQ(10, defaults()->integerForKey("dedov_report_interval"));
  EXPECT_EQ(10, VovEdavu::logSendInterval());
  EXPECT_EQ("20140514", defaults()->stringForKey("last_config_time"));
  // The numeric parameter 20 comes back as the string "20"; a key the reply lacks yields nullopt.
  EXPECT_EQ(std::optional<std::string>("dark"), VovEdavu::getConfigParams("theme"));
  EXPECT_EQ(std::optional<std::string>("20"), VovEdavu::getConfigParams("feed_size"));
  EXPECT_EQ(std::nullopt, VovEdavu::getConfigParams("absent"));

  // The finished notice reaches the main thread with the parameters.
  ns::Dictionary heard;
  // The observer is added only after the synchronous update returns and still hears the notice, so
  // it is posted later on the main loop, which pumpUntil runs.
  ns::NotificationCenter::defaultCenter().addObserverForName(
      "OnlineConfigDidFinishedNotification", nullptr, [&](const ns::Notification& n) { heard = n.userInfo; });
  ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(ns::Value("dark"), heard.get("theme"));

  // The next start follows the stored policy, and the next request tells it.
  relaunch();
  VovEdavu::startWithAppkey("KEY", 1, std::nullopt);
  // The policy comes from what the first run stored in defaults.
  EXPECT_EQ(6, VovEdavu::reportPolicy());
  server_.setConfigReply(R"({"report_interval": 86400})");
  VovEdavu::updateOnlineConfigSync();
  EXPECT_EQ(86400, defaults()->integerForKey("dedov_report_interval"));
  sent = VDANUtil::JSONValue(*server_.received(qmtest::FakeAnalyticsServer::kConfigPath).back().content);
  // The next request carries the stored policy and last_config_time back to the server.
  EXPECT_EQ(ns::Value(6), sent["report_policy"]);
  EXPECT_EQ(ns::Value("20140514"), sent["last_config_time"]);
}

TEST_F(UpdateTest, AnUpdateShowsTheAlertWhoseOtherButtonOpensThePage) {
  // A peer application declaring the path's scheme must be installed for the registry to open and
  // record the URL.
  auto store = std::make_shared<ui::PeerApplication>("com.example.store", std::vector<std::string>{"itms-apps"});
  ui::ApplicationRegistry::shared().install(store);
  server_.setUpdateReply(
      R"({"update": "YES", "version": "1.2", "update_log": "更快了", "path": "itms-apps://store.example/app/42"})");
  VovEdavu::startWithAppkey("KEY");
  VovEdavu::checkUpdate();
  ASSERT_TRUE(pumpUntil([] { return ui::AlertView::lastVisibleAlertView() != nullptr; }));
  auto alert = ui::AlertView::lastVisibleAlertView();
  // The title is a fixed text followed by the reply's version 1.2; the message is update_log;
  // button 0 ignores this version and button 1 opens the page.
  EXPECT_EQ("有可用的新版本1.2", alert->title());
  EXPECT_EQ("更快了", alert->message());
  EXPECT_EQ("忽略此版本", alert->buttonTitleAtIndex(0));
  EXPECT_EQ("访问 Store", alert->buttonTitleAtIndex(1));
  ns::Value sent = VDANUtil::JSONValue(*server_.received(qmtest::FakeAnalyticsServer::kUpdatePath)[0].content);
  EXPECT_EQ(ns::Value("update"), sent["type"]);
  // current_version is the CFBundleVersion "1.1" set by the fixture, not the short version
  // "1.1.0".
  EXPECT_EQ(ns::Value("1.1"), sent["current_version"]);

  alert->pressButton(1);
  auto opened = ui::ApplicationRegistry::shared().openedURLs();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("itms-apps://store.example/app/42", opened[0].url);
}

class UpdateListener : public VovEdavuDelegate {
 public:
  // Only AppUpdate is claimed, so the kit calls nothing else on this delegate.
  bool responds(Selector selector) const override { return selector == Selector::AppUpdate; }
  void appUpdate(const ns::Value& answer) override {
    // Writes here and the test's final read both take the mutex, so the answer may arrive on any
    // thread.
    std::lock_guard lock(mutex);
    answers.push_back(answer);
  }
  std::mutex mutex;
  std::vector<ns::Value> answers;
};

TEST_F(UpdateTest, AnswersGoToADelegateThatTakesThemAndNoAnswerShowsNothing) {
  VovEdavu::startWithAppkey("KEY");
  VovEdavu::checkUpdate();  // "update": "NO" and nobody to tell: nothing at all
  VovEdavu::waitUntilIdle();
  // One main-loop turn lets any queued alert appear before its absence is checked.
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(nullptr, ui::AlertView::lastVisibleAlertView());

  auto listener = std::make_shared<UpdateListener>();
  // With a delegate set, even an "update": "YES" reply gives no alert; the kit adds
  // current_version "1.1" to the answer it passes on.
  VovEdavu::setDelegate(listener);
  server_.setUpdateReply(R"({"update": "YES", "version": "2.0"})");
  VovEdavu::checkUpdate();
  VovEdavu::waitUntilIdle();
  // A reply that is not a dictionary reaches the delegate as a nil answer.
  server_.setUpdateReply(R"(["not", "a", "dictionary"])");
  VovEdavu::checkUpdate();
  VovEdavu::waitUntilIdle();
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(nullptr, ui::AlertView::lastVisibleAlertView());
  std::lock_guard lock(listener->mutex);
  ASSERT_EQ(2u, listener->answers.size());
  EXPECT_EQ(ns::Value("1.1"), listener->answers[0]["current_version"]);
  EXPECT_EQ(ns::Value("2.0"), listener->answers[0]["version"]);
  EXPECT_TRUE(listener->answers[1].isNil());
}

// A screen that takes the answer through a named method, on the main thread.
class UpdatePage : public ns::Object, public VovEdavuDelegate {
  // Declaring a runtime class is what lets the test add "versionFound:" to it by name.
  NS_DECLARE_CLASS(UpdatePage)
 public:
  std::vector<ns::Value> answers;
};
NS_DEFINE_CLASS(UpdatePage, ns::Object)

TEST_F(UpdateTest, ANamedMethodTakesTheAnswerOnTheMainThread) {
  // The method takes one argument, checks that it runs on the main thread and keeps the answer.
  UpdatePage::staticClass().addMethod("versionFound:", [](ns::Object& self, const ns::Array& arguments) {
    EXPECT_TRUE(ns::RunLoop::isMainThread());
    static_cast<UpdatePage&>(self).answers.push_back(arguments.at(0));
    return ns::Value();
  });
  auto page = std::make_shared<UpdatePage>();
  server_.setUpdateReply(R"({"update": "YES", "version": "1.3"})");
  VovEdavu::startWithAppkey("KEY");
  ns::LogCapture log;
  // A name without the trailing colon takes no parameter, so the kit logs the complaint.
  VovEdavu::checkUpdateWithDelegate(page, "versionFound");
  EXPECT_TRUE(log.contains("[VovEdavu checkUpdate:selector] selector must have one parameter of NSDictionary * !"));
  VovEdavu::waitUntilIdle();
  ns::RunLoop::main().runOnce();
  // Anything from the refused name is dropped, so only the second call is counted.
  page->answers.clear();
  VovEdavu::checkUpdateWithDelegate(page, "versionFound:");
  ASSERT_TRUE(pumpUntil([&] { return page->answers.size() == 1; }));
  EXPECT_EQ(ns::Value("1.3"), page->answers[0]["version"]);
  EXPECT_EQ(nullptr, ui::AlertView::lastVisibleAlertView());
}

TEST_F(UpdateTest, PageViewsAndLocationTravelInTheNextTerminateOnly) {
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  dev::NetworkInterfaces::setAddressesForTesting(
      std::vector<dev::InterfaceAddress>{analyticstest::ipv4("lo0", true)});  // keep records in memory
  activate();
  // A view of zero seconds is not kept: only "detail" is listed afterwards.
  VovEdavu::logPageView("zero", 0);
  VovEdavu::beginLogPageView("detail");
  // 12.7 seconds is recorded as 12 in the activities.
  clock_->advance(12.7);
  VovEdavu::endLogPageView("detail");
  // The later fix wins: the terminate carries 39.9, and gps_time is (kStart + 20.5) × 1000 =
  // 1400000020500 ms.
  VovEdavu::setLatitude(0, 116.4);
  EXPECT_EQ(1u, VovEdavu::dedovPageViews().size());
  clock_->set(kStart + 20.5);
  VovEdavu::setLatitude(39.9, 116.4);
  resign();

  auto terminate = lists().terminates.back();
  EXPECT_EQ(ns::Value(ns::Array{ns::Value(ns::Array{"detail", 12})}), terminate["activities"]);
  EXPECT_EQ(ns::Value(39.9), terminate["lat"]);
  EXPECT_EQ(ns::Value(116.4), terminate["lng"]);
  EXPECT_EQ(ns::Value(int64_t{1400000020500}), terminate["gps_time"]);

  // The second session logs no views and no fix, so its terminate lacks activities, lat and
  // gps_time.
  clock_->advance(5);
  activate();
  resign();
  terminate = lists().terminates.back();
  EXPECT_FALSE(terminate.asDictionary()->contains("activities"));
  EXPECT_FALSE(terminate.asDictionary()->contains("lat"));
  EXPECT_FALSE(terminate.asDictionary()->contains("gps_time"));
}

}  // namespace

// The policy configuration: its defaults and file, the request at a loopback policy host on the
// manual clock, and how a reply changes the settings and the telemetry.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/device_facts.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "src/sdk/pemo/report/config_manager.h"
#include "tests/sdk/pemo/report/report_fixture.h"

namespace {

using qmtest::LoopbackReply;
using qmtest::QueryPairs;
using qmtest::queryPairs;

class ConfigManagerTest : public qmtest::KitReportTest {
 protected:
  // Fixes the device model so status_machine in the policy query has a known value. The destructor
  // undoes this after each test.
  ConfigManagerTest() { dev::DeviceFacts::shared().setMachine("iPhone6,1"); }
  ~ConfigManagerTest() override { dev::DeviceFacts::resetForTesting(); }

  // The file lives in the documents folder of the fixture's temporary home, so each test starts
  // without one.
  std::string filePath() const { return ns::paths::documents() + "/RZSdkConfig.plist"; }
  bool fileExists() const { return std::ifstream(filePath()).good(); }

  // Sends the due policy request, answers it with reply and waits until the answer was taken.
  void refreshWith(const std::string& reply) {
    server_.reply("GET", kRZPolicyPath, LoopbackReply::text(reply));
    auto manager = ConfigManager::GetInstance();
    // The call sends only when a refresh is due. With the default time stamp of 0, the first call
    // is due.
    manager->updateConfig();
    ASSERT_NE(manager->apiRequest(), nullptr);
    // The call object stays set after it finishes. Waiting for its request to stop loading is how
    // the test knows the reply was handled.
    ASSERT_TRUE(pumpUntil([&] { return !manager->apiRequest()->request()->loading(); }));
  }
};

TEST_F(ConfigManagerTest, DefaultsWithoutAFile) {
  // Without a file, the manager serves the built-in defaults and writes nothing. iosver comes from
  // the system version "7.1" that the fixture sets on the device.
  auto manager = ConfigManager::GetInstance();
  EXPECT_TRUE(manager->isDataReportEnable());
  EXPECT_EQ(manager->path(), filePath());
  EXPECT_EQ(manager->iosver(), "7.1");
  EXPECT_EQ(manager->appid(), std::nullopt);
  EXPECT_EQ(manager->config(), (ns::Dictionary{{"DataReportEnable", true},
                                               {"SafariEnable", true},
                                               {"WebViewEnable", true},
                                               {"ConfigTimeStamp", 0.0},
                                               {"ConfigTimeFrequency", 24.0},
                                               {"CommonSSo", 1},
                                               {"CommonSSoREdovVersion", "3.5.0"},
                                               {"CommonSSOREdovSchema", "newredovsdk"}}));
  EXPECT_FALSE(fileExists());
}

TEST_F(ConfigManagerTest, TheFirstRefreshAsksThePolicyHost) {
  refreshWith("{\"ret\":0}");
  // The first query carries the SDK and device facts. With no appid set, client_id and
  // oauth_consumer_key are left out of the query entirely, so they read as absent rather than
  // empty.
  const auto sent = requestsTo(kRZPolicyPath, 1).at(0);
  const QueryPairs query = queryPairs(sent.query);
  EXPECT_EQ(qmtest::valueOf(query, "sdkv"), "2.2");
  EXPECT_EQ(qmtest::valueOf(query, "sdkp"), "i");
  EXPECT_EQ(qmtest::valueOf(query, "status_os"), "7.1");
  EXPECT_EQ(qmtest::valueOf(query, "status_machine"), "iPhone6,1");
  EXPECT_EQ(qmtest::valueOf(query, "status_version"), "7");
  EXPECT_EQ(qmtest::valueOf(query, "format"), "json");
  EXPECT_EQ(qmtest::valueOf(query, "client_id"), "<absent>");
  EXPECT_EQ(qmtest::valueOf(query, "oauth_consumer_key"), "<absent>");
  // A reply that carries no setting saves nothing, so the next test asks again.
  EXPECT_FALSE(fileExists());
  const auto first = ConfigManager::GetInstance()->apiRequest();
  // An appid set before the second refresh is sent under both keys.
  ConfigManager::GetInstance()->setAppid(std::string("100"));
  refreshWith("{}");
  EXPECT_EQ(ConfigManager::GetInstance()->apiRequest(), first);  // one call object, reused
  const QueryPairs second = queryPairs(requestsTo(kRZPolicyPath, 2).at(1).query);
  EXPECT_EQ(qmtest::valueOf(second, "client_id"), "100");
  EXPECT_EQ(qmtest::valueOf(second, "oauth_consumer_key"), "100");
}

TEST_F(ConfigManagerTest, AReplySavesItsSettingsAndSwitchesTheTelemetry) {
  // Common_frequency maps to ConfigTimeFrequency and Common_ta_enable to DataReportEnable. Turning
  // the switch off also stops the telemetry module, so the custom event below is never recorded.
  refreshWith("{\"Common_frequency\": 1, \"Common_ta_enable\": 0}");
  auto manager = ConfigManager::GetInstance();
  EXPECT_FALSE(manager->isDataReportEnable());
  EXPECT_FALSE(DUD4EDConfig::getInstance()->statEnable());
  DUD4ED::trackCustomEvent(std::string("e"), {});
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{}));

  const ns::Value saved = ns::propertyListWithContentsOfFile(filePath());
  ASSERT_TRUE(saved.isDictionary());
  // The saved stamp is the manual clock's time when the reply was taken.
  EXPECT_EQ(saved["ConfigTimeStamp"].doubleValue(), clock_->now());
  EXPECT_EQ(saved["ConfigTimeFrequency"].doubleValue(), 1);
  EXPECT_FALSE(saved["DataReportEnable"].boolValue());
  EXPECT_EQ(saved["CommonSSOREdovSchema"], ns::Value("newredovsdk"));

  // One hour later nothing is due yet; a second more and the policy is asked again.
  const auto answered = manager->apiRequest()->request();
  // A frequency of 1 means 3600 seconds here. The due check is strict, so at exactly 3600 seconds
  // the answered request is reused.
  clock_->advance(3600);
  manager->updateConfig();
  EXPECT_EQ(manager->apiRequest()->request(), answered);
  clock_->advance(1);
  manager->updateConfig();
  EXPECT_NE(manager->apiRequest()->request(), answered);
  EXPECT_EQ(requestsTo(kRZPolicyPath, 2).size(), 2u);
}

// A value of the wrong JSON type is ignored: a string for the frequency or switch, an array or
// number for the SSO fields. The switch accepts a JSON boolean, the frequency may be fractional,
// and unknown keys are skipped.
TEST_F(ConfigManagerTest, OnlyValuesOfTheExpectedKindAreTaken) {
  struct Case {
    const char* reply;
    ns::Dictionary changed;  // settings the reply replaces; none means nothing is saved
  };
  const Case cases[] = {
      {"{\"Common_frequency\": \"1\"}", {}},
      {"{\"Common_ta_enable\": \"0\", \"Common_SSO\": [1], \"Common_SSO_RedovVersion\": 4}", {}},
      {"{\"Common_SSO\": 0, \"Common_SSO_RedovVersion\": \"4.0\", \"Common_SSO_REdovSchema\": \"s\"}",
       {{"CommonSSo", 0}, {"CommonSSoREdovVersion", "4.0"}, {"CommonSSOREdovSchema", "s"}}},
      {"{\"Common_ta_enable\": true, \"Common_frequency\": 0.5, \"unknown\": 1}",
       {{"DataReportEnable", true}, {"ConfigTimeFrequency", 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Each case starts from no file and a fresh manager, otherwise a setting saved by an earlier
    // case would carry over.
    std::remove(filePath().c_str());
    ConfigManager::resetForTesting();
    refreshWith(c.reply);
    ns::Dictionary expected = ConfigManager::defaultConfig();
    for (const auto& [key, value] : c.changed) expected.set(key, value);
    // When a reply changes anything, the stamp is set to now as well. When it changes nothing, no
    // stamp and no file are written.
    if (!c.changed.empty()) expected.set("ConfigTimeStamp", clock_->now());
    EXPECT_EQ(ns::Value(ConfigManager::GetInstance()->config()).description(), ns::Value(expected).description());
    EXPECT_EQ(fileExists(), !c.changed.empty());
  }
}

// A nonzero ret, an error_code, a body that is not JSON and a closed connection must each leave
// settings, file and telemetry untouched, even though the JSON refusals carry Common_ta_enable 0.
TEST_F(ConfigManagerTest, RefusedRepliesChangeNothing) {
  const LoopbackReply refusals[] = {
      LoopbackReply::text("{\"ret\": 1, \"Common_ta_enable\": 0}"),
      LoopbackReply::text("{\"error_code\": 3, \"Common_ta_enable\": 0}"),
      LoopbackReply::text("not json"),
      LoopbackReply::closed(),
  };
  for (const LoopbackReply& refusal : refusals) {
    SCOPED_TRACE(refusal.body);
    server_.reply("GET", kRZPolicyPath, refusal);
    auto manager = ConfigManager::GetInstance();
    DUD4EDConfig::getInstance()->setStatEnable(false);  // a reply taken would switch it on again
    manager->updateConfig();
    ASSERT_TRUE(pumpUntil([&] { return !manager->apiRequest()->request()->loading(); }));
    EXPECT_TRUE(manager->isDataReportEnable());
    EXPECT_FALSE(DUD4EDConfig::getInstance()->statEnable());
    EXPECT_EQ(manager->config(), ConfigManager::defaultConfig());
    EXPECT_FALSE(fileExists());
  }
}

TEST_F(ConfigManagerTest, ASavedFileReplacesTheDefaultsWhole) {
  ASSERT_TRUE(ns::writePropertyListToFile(ns::Dictionary{{"ConfigTimeStamp", clock_->now()}, {"Kept", "x"}},
                                          filePath()));
  // The file read at start replaces the defaults rather than merging with them, so keys it lacks
  // are simply missing.
  auto manager = ConfigManager::GetInstance();
  EXPECT_EQ(manager->config(), (ns::Dictionary{{"ConfigTimeStamp", clock_->now()}, {"Kept", "x"}}));
  // A file without the switch reads as off, as it was written.
  EXPECT_FALSE(manager->isDataReportEnable());
}

TEST_F(ConfigManagerTest, AFileThatIsNoDictionaryLeavesTheDefaults) {
  const std::string contents[] = {"garbage", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"};
  // Neither unreadable text nor a property list whose root is an array is taken; the manager falls
  // back to the defaults.
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    std::ofstream(filePath()) << content;
    // Drops the shared manager, so the next GetInstance reads the file anew.
    ConfigManager::resetForTesting();
    EXPECT_TRUE(ConfigManager::GetInstance()->isDataReportEnable());
    EXPECT_EQ(ConfigManager::GetInstance()->config(), ConfigManager::defaultConfig());
  }
}

}  // namespace

/*
 * Tests the push statistics pipeline. Each recorded action is appended to an in-memory list and a
 * plist log, then every pending record is uploaded to the fake "/pushlog" endpoint as an escaped
 * Base64 gzip JSON document. The endpoint's reply code decides which records are cleared and
 * whether statistics stay on. Further tests cover reply parsing, device and network facts in the
 * document, and URL escaping.
 */
#include "src/sdk/push/cpush_statistics_manager.h"

#include <gtest/gtest.h>

#include "platform/device/carrier.h"
#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/paths.h"
#include "src/json/json_decoder.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/push/cpush_statistics_poster.h"
#include "src/sdk/push/cpush_utility.h"
#include "tests/sdk/push/push_support.h"

namespace pushtest {
namespace {

using cpush::ApiBehavior;
using cpush::CPushStatisticsManager;
using cpush::PushBehavior;

std::shared_ptr<ApiBehavior> apiAction(const std::string& method, const std::string& requestId, const std::string& code) {
  return ApiBehavior::initWithDictionary(
      ns::Dictionary{{"method", method}, {"request_id", requestId}, {"err_code", code}});
}

std::shared_ptr<PushBehavior> pushAction(const std::string& length) {
  return PushBehavior::initWithDictionary(ns::Dictionary{{"msg_len", length}});
}

class PushStatisticsTest : public PushTest {
 protected:
  PushStatisticsTest() { launch(); }

  static std::shared_ptr<CPushStatisticsManager> manager() { return CPushStatisticsManager::sharedInstance(); }

  ns::Value logFile() {
    // The log is the plist in the documents folder. It reads as nil when the file does not exist.
    return ns::propertyListWithContentsOfFile(ns::paths::documents() + "/push_statistics_log.plist");
  }

  // The uploaded documents, decoded.
  std::vector<ns::Value> documents() {
    std::vector<ns::Value> out;
    for (const std::string& body : log_.bodies()) {
      std::optional<std::string> json = FakePushLog::undo(body);
      // A body that cannot be undone becomes nil, so documents() stays index-aligned with
      // bodies().
      out.push_back(json ? JSONCodecDeserializing::objectFromJSONString(*json) : ns::Value());
    }
    return out;
  }

  static std::vector<std::string> actionNamesIn(const ns::Value& document) {
    std::vector<std::string> names;
    // Action names are read from the first application_info entry.
    const ns::Value& actions = document["application_info"].at(0)["push_action"];
    for (size_t i = 0; i < actions.count(); ++i) names.push_back(actions.at(i)["action_name"].stringValue());
    return names;
  }
};

TEST_F(PushStatisticsTest, EachActionUploadsEveryPendingRecord) {
  // Code 1 clears nothing, so the three uploads carry one, two and three records.
  log_.setCode(1);  // nothing is cleared
  CPushStatisticsManager::addAction(apiAction("bind", "101", "0"));
  CPushStatisticsManager::addAction(pushAction("12"));
  CPushStatisticsManager::addAction(apiAction("list_tag", "103", "30600"));
  ASSERT_TRUE(waitForUploads());

  const std::vector<std::string> bodies = log_.bodies();
  ASSERT_EQ(bodies.size(), 3u);
  for (const std::string& body : bodies) {
    EXPECT_EQ(body.rfind("stats=dXsI", 0), 0u) << body;
    const std::string tail = "&os=ios&pbVer=1.0";
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  }
  // The upload of the last action carries all three, in order.
  ns::Value full;
  for (const ns::Value& document : documents()) {
    ASSERT_TRUE(document.isDictionary());
    // The uploads can arrive in any order, so the complete document is found by its action count.
    if (actionNamesIn(document).size() == 3) full = document;
  }
  ASSERT_TRUE(full.isDictionary());
  EXPECT_EQ(actionNamesIn(full), (std::vector<std::string>{"020101", "010201", "029901"}));

  // Every timestamp is the fixed clock's seconds as integer text.
  const std::string stamp = std::to_string(static_cast<int64_t>(kUtcSeconds));
  const ns::Value expected = ns::Dictionary{
      {"version", "1.0"},
      {"common",
       ns::Dictionary{
           {"user_device", ns::Dictionary{{"os_name", "ios"}, {"model", "iPhone 5"}, {"cp_cuid", FreeUDID::value()}}},
           {"user_network", ns::Dictionary{{"access_type", "wifi"},
                                           {"detail", "中国移动"},
                                           {"mcc", 460},
                                           {"mnc", 0},
                                           {"user_ip", "192.168.1.7"}}},
           {"push_channel", ns::Dictionary{{"push_running_version", "3"}}},
       }},
      {"application_info",
       ns::Array{ns::Dictionary{
           {"push_action",
            ns::Array{
                ns::Dictionary{{"action_name", "020101"},
                               {"request_id", "101"},
                               {"timestamp", stamp},
                               {"network_status", "wifi"},
                               {"err_code", "0"}},
                ns::Dictionary{{"action_name", "010201"}, {"timestamp", stamp}, {"msg_len", "12"}, {"network_status", "wifi"}},
                ns::Dictionary{{"action_name", "029901"},
                               {"request_id", "103"},
                               {"timestamp", stamp},
                               {"network_status", "wifi"},
                               {"err_code", "30600"}},
            }},
           {"app_vername", "1.1.0"},
           {"app_package_name", "com.velmor.quillmere"},
           {"app_name", "Quillmere"},
           {"app_push_version", "3"},
           {"app_cfrom", "store"},
       }}},
  };
  EXPECT_EQ(full, expected) << full.description();

  // The log file holds the three records in order, and so does memory.
  const ns::Value log = logFile();
  ASSERT_EQ(log.count(), 3u);
  EXPECT_EQ(log.at(1)["msg_len"], ns::Value("12"));
  EXPECT_EQ(manager()->actions().size(), 3u);
}

TEST_F(PushStatisticsTest, SuccessRemovesOnlyTheRecordsItCarried) {
  // The first upload is answered 0 only after the second, which fails, has come back.
  log_.setReplies({{0, true}, {1, false}});
  CPushStatisticsManager::addAction(apiAction("bind", "1", "0"));
  ASSERT_TRUE(log_.server().waitForHeld(1));
  CPushStatisticsManager::addAction(apiAction("unbind", "2", "0"));
  // The first upload is still in flight here.
  ASSERT_TRUE(pumpUntil([&] { return cpush::CPushStatisticsManager::uploadsInFlightForTesting() == 1; }));
  log_.server().releaseHeld();
  ASSERT_TRUE(waitForUploads());

  ASSERT_EQ(manager()->actions().size(), 1u);
  // Success removes only the bind record that its upload carried. The unbind record stays in
  // memory and in the log.
  EXPECT_EQ(manager()->actions()[0]->actionName(), "020301");
  ASSERT_EQ(logFile().count(), 1u);
  EXPECT_EQ(logFile().at(0)["request_id"], ns::Value("2"));
}

TEST_F(PushStatisticsTest, Code50009ClearsTheLogAndSwitchesStatisticsOff) {
  // This code empties the log and turns statistics off.
  log_.setCode(50009);
  CPushStatisticsManager::addAction(apiAction("bind", "1", "0"));
  ASSERT_TRUE(waitForUploads());
  EXPECT_TRUE(manager()->actions().empty());
  EXPECT_EQ(logFile(), ns::Value(ns::Array{}));
  EXPECT_FALSE(cpush::CPushUtility::isEnableStats());

  CPushStatisticsManager::addAction(apiAction("bind", "2", "0"));
  ASSERT_TRUE(waitForUploads());
  // With statistics off, the second action is neither uploaded nor kept.
  EXPECT_EQ(log_.bodies().size(), 1u);
  EXPECT_TRUE(manager()->actions().empty());
  EXPECT_EQ(logFile(), ns::Value(ns::Array{}));
}

TEST_F(PushStatisticsTest, WithStatisticsOffNothingIsWrittenOrSent) {
  cpush::CPushUtility::disableStats();
  CPushStatisticsManager::addAction(pushAction("3"));
  ASSERT_TRUE(waitForUploads());
  EXPECT_TRUE(log_.bodies().empty());
  // With statistics off, the log file is never created.
  EXPECT_TRUE(logFile().isNil());
  EXPECT_TRUE(manager()->actions().empty());
}

TEST_F(PushStatisticsTest, AfterARestartTheLogGoesWithTheNextAction) {
  // A negative code keeps both records so they survive the restart.
  log_.setCode(-5);
  CPushStatisticsManager::addAction(apiAction("set_tag", "1", "0"));
  CPushStatisticsManager::addAction(pushAction("7"));
  ASSERT_TRUE(waitForUploads());
  ASSERT_EQ(logFile().count(), 2u);

  // The restart reloads the pending records from the log file.
  CPushStatisticsManager::resetForTesting();
  ASSERT_EQ(manager()->actions().size(), 2u);
  // Each record comes back as the kind it was logged as.
  const ns::Value logged = logFile();
  EXPECT_EQ(ns::Value(manager()->actions()[1]->toDictionary()), logged.at(1));
  log_.setCode(0);
  const size_t before = log_.bodies().size();
  CPushStatisticsManager::addAction(apiAction("del_tag", "3", "0"));
  ASSERT_TRUE(waitForUploads());
  ASSERT_EQ(log_.bodies().size(), before + 1);
  const ns::Value document = documents().back();
  // The reloaded records go first, followed by the new one. Success then clears all three.
  EXPECT_EQ(actionNamesIn(document), (std::vector<std::string>{"020401", "010201", "020501"}));
  EXPECT_EQ(document["application_info"].at(0)["push_action"].at(1)["msg_len"], ns::Value("7"));
  EXPECT_TRUE(manager()->actions().empty());
  EXPECT_EQ(logFile(), ns::Value(ns::Array{}));
}

TEST_F(PushStatisticsTest, UploadThatCannotBeMadeCountsAsFailed) {
  // An empty host makes the upload impossible. The poster reports -1, and the manager keeps the
  // record.
  cpush::ServiceHosts::setStatisticsHostForTesting("");
  EXPECT_EQ(cpush::CPushStatisticsPoster().sendLogData(ns::dataFromString("stats=x")).errorCode, -1);
  CPushStatisticsManager::addAction(apiAction("bind", "1", "0"));
  ASSERT_TRUE(waitForUploads());
  EXPECT_EQ(manager()->actions().size(), 1u) << "kept for the next upload";
  // The host is restored, since later uploads in this test's fixture would otherwise fail.
  cpush::ServiceHosts::setStatisticsHostForTesting(log_.host());
}

TEST_F(PushStatisticsTest, RepliesAreReadAsCodes) {
  struct Case {
    const char* name;
    std::string reply;
    int code;
    std::string message;
  };
  // A code given as text is still read as a number. A reply without a code, or without JSON, gives
  // -1, keeping any message it carried.
  const Case cases[] = {
      {"success", R"({"error_code": 0})", 0, ""},
      {"error with message", R"({"error_code": 30601, "error_msg": "bad stats"})", 30601, "bad stats"},
      {"code as text", R"({"error_code": "50009"})", 50009, ""},
      {"no code", R"({"error_msg": "?"})", -1, "?"},
      {"no JSON", "Service Unavailable", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.server().reply("POST", "/pushlog", qmtest::LoopbackReply::text(c.reply));
    const cpush::CPushStatisticsResponse response = cpush::CPushStatisticsPoster().sendLogData(std::nullopt);
    EXPECT_EQ(response.errorCode, c.code);
    EXPECT_EQ(response.errorMessage, c.message);
  }
  const qmtest::LoopbackRequest request = log_.server().requests().back();
  EXPECT_EQ(request.path, "/pushlog");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  // sendLogData(nullopt) posts an empty form body.
  EXPECT_EQ(request.body, "");
}

TEST_F(PushStatisticsTest, DeviceFactsOfTheDocument) {
  struct Case {
    const char* machine;
    const char* model;
  };
  // Known machine strings map to names. Unknown ones fall back to "Unknown" plus the family, and
  // anything else becomes "Unknown iOS device".
  const Case models[] = {
      {"iFPGA", "iFPGA"},         {"iPhone1,1", "iPhone 1G"},      {"iPhone1,2", "iPhone 3G"},
      {"iPhone3,1", "iPhone 4"},  {"iPhone6,2", "Unknown iPhone"}, {"iPod4,1", "iPod touch 4G"},
      {"iPad2,5", "iPad 2G"},     {"iPad9,1", "Unknown iPad"},     {"AppleTV3,2", "Apple TV 3G"},
      {"AppleTV5,3", "Unknown Apple TV"}, {"x86_64", "Unknown iOS device"},
  };
  for (const Case& c : models) {
    dev::DeviceFacts::shared().setMachine(c.machine);
    EXPECT_EQ(CPushStatisticsManager::platformString(), c.model) << c.machine;
  }

  // Without a SIM, en0 or pdp_ip0, and without any network.
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(std::nullopt);
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{
      {"pdp_ip0", dev::AddressFamily::IPv4, true, false, "10.20.30.40", "255.0.0.0", {}},
      {"en0", dev::AddressFamily::IPv6, true, false, "fe80::1", "ffff::", {}},
  });
  // en0 has only an IPv6 address here, so the IPv4 address of pdp_ip0 is reported.
  EXPECT_EQ(CPushStatisticsManager::getIPAddress(), "10.20.30.40");
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{});
  EXPECT_EQ(CPushStatisticsManager::getIPAddress(), "0.0.0.0");
  reachability_->setFlags(dev::ReachabilityTarget::localWiFi(), 0u);
  reachability_->setFlags(dev::ReachabilityTarget::internetConnection(), 0u);

  auto json = manager()->generateWholeJsonData({pushAction("1")});
  ASSERT_TRUE(json);
  const ns::Value document = JSONCodecDeserializing::objectFromJSONString(*json);
  // Without a SIM, mcc and mnc are 0. With zero reachability flags, access_type and detail are
  // absent.
  EXPECT_EQ(document["common"]["user_network"],
            ns::Value(ns::Dictionary{{"mcc", 0}, {"mnc", 0}, {"user_ip", "0.0.0.0"}}));
  EXPECT_EQ(document["application_info"].at(0)["push_action"].at(0)["network_status"], ns::Value("connectionless"));
}

TEST(PushStatisticsEscaping, EncodeURLKeepsOnlyLettersDigitsAndThreeMarks) {
  // Only letters, digits and "-._" pass through. Everything else, including '~', '+' and space, is
  // written as uppercase %XX.
  EXPECT_EQ(CPushStatisticsManager::encodeURL("dXsI+/=~ -._:?#[]@!$&'()*,;\"<>%{}|\\^`"),
            "dXsI%2B%2F%3D%7E%20-._%3A%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%22%3C%3E%25%7B%7D%7C%5C%5E%60");
}

}  // namespace
}  // namespace pushtest

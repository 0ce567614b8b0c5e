/*
 * Tests the CPush client end to end against the fake push service from the PushTest fixture. Each
 * test launches the SDK and drives it through CPush's static calls, then waits for delegate
 * results and statistics uploads. It then checks the requests the service recorded, the results
 * the delegate got, and the values kept in the settings. The fixture's manual clock keeps
 * timestamps and the bind rate window reproducible. The tests cover token registration, binding,
 * unbinding, tags, error mapping, certificate checks, notification counting and settings setup.
 */
#include "src/sdk/push/cpush.h"

#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/security/digest.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/push/cpush_statistics_manager.h"
#include "src/sdk/push/cpush_utility.h"
#include "tests/sdk/push/push_support.h"

namespace pushtest {
namespace {

using cpush::CPush;

// The token is sent as lowercase hex with two digits per byte, so the leading zero survives: 0x0A
// 0xFF gives "0aff".
const ns::Data kToken{0x0A, 0xFF};

// Keys come out in the dictionary's own order, so the comparisons below also check the order of a
// result's fields.
std::vector<std::string> keysOf(const ns::Dictionary& dict) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dict) keys.push_back(key.stringValue());
  return keys;
}

class CPushTest : public PushTest {
 protected:
  // The path of the n-th request to the service.
  std::string pathOf(size_t n) { return service_.requests().at(n).path; }
  // at() throws when fewer requests were recorded, so a missing request fails the test instead of
  // reading past the end.
  FormFields formOf(size_t n) { return formFields(service_.requests().at(n).body); }
  // The actions the statistics hold, by their action names.
  std::vector<std::string> actionNames() {
    std::vector<std::string> names;
    for (const auto& action : cpush::CPushStatisticsManager::sharedInstance()->actions()) {
      // An action without a name still shows up in the comparison, as "?".
      names.push_back(action->actionName().value_or("?"));
    }
    return names;
  }
};

TEST_F(CPushTest, BindSendsTheSignedFormAndKeepsTheChannel) {
  // The ampersand and the apostrophe in the device name test the form escaping checked below.
  ui::Device::currentDevice()->setName("Lin & Co's iPhone");
  launch();
  CPush::registerDeviceToken(kToken);
  EXPECT_EQ(CPush::sharedInstance()->mDeviceToken(), "0aff");
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));

  ASSERT_EQ(service_.requestCount(), 1u);
  const qmtest::LoopbackRequest request = service_.requests()[0];
  EXPECT_EQ(request.path, "/rest/2.0/pushchannel/channel");
  EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
  const std::string deviceId = FreeUDID::value();
  // The expected vcode is the hex MD5 of the timestamp text followed by fixed text. It changes
  // whenever the fixture's timestamp changes.
  const FormFields expected{
      {"method", "bind"},
      {"device_type", "4"},
      {"device_name", "Lin & Co's iPhone"},
      {"apikey", "Gq7Rkey"},
      {"timestamp", "1400000000"},
      {"v", "2"},
      {"sdk_version", "3"},
      {"vcode", ns::hexString(sec::md5("1400000000kqzf"))},
      {"device_id", deviceId},
      {"device_token", "0aff"},
      {"bind_name", "Lin & Co's iPhone"},
      {"is_product", "1"},
  };
  EXPECT_EQ(formFields(request.body), expected);
  // Tokens, digits and the signature travel as they are; the name is escaped.
  EXPECT_NE(request.body.find("&device_token=0aff&"), std::string::npos);
  EXPECT_NE(request.body.find("&vcode=" + ns::hexString(sec::md5("1400000000kqzf"))), std::string::npos);
  // An unescaped "&" in the name would split the field, so the raw body must never contain "Lin
  // &".
  EXPECT_EQ(request.body.find("Lin &"), std::string::npos);

  EXPECT_EQ(delegate_->results[0].first, "bind");
  const ns::Dictionary& result = lastResult();
  EXPECT_EQ(keysOf(result),
            (std::vector<std::string>{"request_id", "error_code", "app_id", "user_id", "channel_id", "response_params"}));
  // The expectations tell a number from a string: request_id is 5150, while error_code is the text
  // "0".
  EXPECT_EQ(result.get("request_id"), ns::Value(5150));
  EXPECT_EQ(result.get("error_code"), ns::Value("0"));
  EXPECT_EQ(result.get("app_id"), ns::Value("app7"));
  EXPECT_EQ(result.get("user_id"), ns::Value("u42"));
  EXPECT_EQ(result.get("channel_id"), ns::Value("ch1"));
  EXPECT_EQ(CPush::getChannelId(), "ch1");
  EXPECT_EQ(CPush::getUserId(), "u42");
  EXPECT_EQ(CPush::getAppId(), "app7");
  // After a successful bind, the token and device id are kept as the old values. Later binds
  // compare against them to decide whether the settings can answer.
  EXPECT_EQ(cpush::getCPushConfig("device_token_old"), ns::Value("0aff"));
  EXPECT_EQ(cpush::getCPushConfig("udid_old"), ns::Value(deviceId));

  // The reply became a statistics action.
  ASSERT_TRUE(waitForUploads());
  EXPECT_EQ(log_.bodies().size(), 1u);
}

TEST_F(CPushTest, AccountFieldsFollowTheStoredCredentials) {
  launch();
  CPush::setAccessToken("tok/1");
  // Setting an access token removes apikey from the general parameters. Setting cpuss and appid
  // then removes access_token, so only the most recently set credential is sent.
  EXPECT_EQ(formField(formFields(CPush::sharedInstance()->buildGeneralParams()), "access_token"), "tok/1");
  EXPECT_FALSE(formField(formFields(CPush::sharedInstance()->buildGeneralParams()), "apikey").has_value());
  CPush::setCpuss("cp+ss", "app9");
  const FormFields fields = formFields(CPush::sharedInstance()->buildGeneralParams());
  EXPECT_EQ(formField(fields, "cpuss"), "cp+ss");
  EXPECT_EQ(formField(fields, "appid"), "app9");
  EXPECT_FALSE(formField(fields, "access_token").has_value());
}

TEST_F(CPushTest, BindBeforeAnyTokenWaitsForTheToken) {
  launch();
  ns::LogCapture log;
  CPush::bindChannel();
  // A bind without a token only logs and gives no result. Registering the token afterwards carries
  // out the waiting bind, which sends exactly one request.
  EXPECT_TRUE(log.contains("enter bind, device token is null"));
  EXPECT_TRUE(delegate_->results.empty());
  CPush::registerDeviceToken(kToken);
  ASSERT_TRUE(waitForResults(1));
  ASSERT_EQ(service_.requestCount(), 1u);
  EXPECT_EQ(formField(formOf(0), "device_token"), "0aff");
}

TEST_F(CPushTest, RepeatedBindIsAnsweredFromTheSettings) {
  launch();
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));
  ASSERT_TRUE(waitForUploads());

  CPush::bindChannel();
  // The second bind is answered at once, with no wait, from the settings. It carries the fixed
  // request id "88888888" and no response_params, and no request is sent.
  ASSERT_EQ(delegate_->results.size(), 2u);
  EXPECT_EQ(lastResult(), (ns::Dictionary{{"request_id", "88888888"},
                                          {"error_code", "0"},
                                          {"app_id", "app7"},
                                          {"user_id", "u42"},
                                          {"channel_id", "ch1"}}));
  EXPECT_EQ(service_.requestCount(), 1u);
  ASSERT_TRUE(waitForUploads());
  EXPECT_EQ(log_.bodies().size(), 1u) << "an answer from the settings is no statistics action";

  // A new process still knows the bind; a new token does not.
  CPush::resetForTesting();
  CPush::setDelegate(delegate_);
  CPush::bindChannel();
  EXPECT_EQ(lastResult().get("request_id"), ns::Value("88888888"));
  CPush::registerDeviceToken(ns::Data{0x01});
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(4));
  EXPECT_EQ(service_.requestCount(), 2u);
}

TEST_F(CPushTest, TheFourthBindWithinSixtySecondsIsRefused) {
  // Failed binds leave no channel, so no bind is answered from the settings.
  service_.setReply("bind", R"({"request_id": 9, "error_code": 30600, "error_msg": "internal error"})");
  launch();
  CPush::registerDeviceToken(kToken);
  for (int attempt = 0; attempt < 3; ++attempt) {  // at 0, 10 and 20 s
    CPush::bindChannel();
    ASSERT_TRUE(waitForResults(attempt + 1));
    EXPECT_EQ(lastResult(), (ns::Dictionary{{"request_id", 9}, {"error_code", 30600}, {"error_msg", "internal error"}}));
    clock_->advance(10);
  }
  // The refusal uses the text codes "22" for error_code, while the service's own failures keep
  // their numeric error_code values.
  const ns::Dictionary refused{{"error_code", "22"}, {"error_msg", "Bind too frequence"}};
  // The window includes its edge: the binds at 0, 10 and 20 s all count at 60 s, because 60 − 0 =
  // 60 is not more than 60.
  clock_->advance(30);  // 60 s after the first: still within
  CPush::bindChannel();
  ASSERT_EQ(delegate_->results.size(), 4u);
  EXPECT_EQ(lastResult(), refused);
  EXPECT_EQ(service_.requestCount(), 3u);
  EXPECT_EQ(CPush::getChannelId(), "") << "a failed bind stores nothing";

  // At 71 s the three binds before this one are at 10, 20 and 60 s, and 71 − 10 = 61 puts the
  // oldest outside the window, so this bind is sent.
  clock_->advance(11);  // 61 s after the attempt at 10 s
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(5));
  EXPECT_EQ(service_.requestCount(), 4u);

  // The refused attempt at 60 s counts: one second later the three before are 20, 60 and 71 s.
  clock_->advance(1);
  CPush::bindChannel();
  EXPECT_EQ(lastResult(), refused);
  EXPECT_EQ(service_.requestCount(), 4u);
}

TEST_F(CPushTest, AfterUnbindRequestsGoToTheChannelPath) {
  launch();
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));
  CPush::listTags();
  ASSERT_TRUE(waitForResults(2));
  // Once a channel is bound, requests go to a path ending in the channel id instead of "channel".
  EXPECT_EQ(pathOf(1), "/rest/2.0/pushchannel/ch1");

  CPush::unbindChannel();
  ASSERT_TRUE(waitForResults(3));
  EXPECT_EQ(pathOf(2), "/rest/2.0/pushchannel/ch1");
  EXPECT_EQ(formField(formOf(2), "method"), "unbind");
  EXPECT_EQ(keysOf(lastResult()), (std::vector<std::string>{"request_id", "error_code", "response_params"}));
  // Unbinding clears the stored channel, user and app ids.
  EXPECT_EQ(CPush::getChannelId(), "");
  EXPECT_EQ(CPush::getUserId(), "");
  EXPECT_EQ(CPush::getAppId(), "");

  CPush::listTags();
  ASSERT_TRUE(waitForResults(4));
  EXPECT_EQ(pathOf(3), "/rest/2.0/pushchannel/channel");
  // The method on the wire is "listags", while the delegate sees "list_tag".
  EXPECT_EQ(formField(formOf(3), "method"), "listags");
  EXPECT_EQ(delegate_->results[3].first, "list_tag");
  EXPECT_EQ(keysOf(lastResult()), (std::vector<std::string>{"request_id", "response_params", "error_code"}));
  ASSERT_TRUE(waitForUploads());
  EXPECT_EQ(actionNames(), std::vector<std::string>{}) << "every upload was answered 0";
}

TEST_F(CPushTest, TagsTravelAsAQuotedList) {
  launch();
  // Empty tag lists send no request: only the third call reaches the service.
  CPush::setTags({});
  CPush::delTags({});
  CPush::setTags({"a", "b"});
  ASSERT_TRUE(waitForResults(1));
  EXPECT_EQ(delegate_->results[0].first, "set_tag");
  ASSERT_EQ(service_.requestCount(), 1u);
  const FormFields set = formOf(0);
  EXPECT_EQ(formField(set, "method"), "settags");
  // Tags are sent as the last field, as a JSON array with quoted entries.
  EXPECT_EQ(set.back(), (std::pair<std::string, std::string>{"tags", R"(["a","b"])"}));

  CPush::delTag("x&y");
  ASSERT_TRUE(waitForResults(2));
  EXPECT_EQ(delegate_->results[1].first, "del_tag");
  EXPECT_EQ(formField(formOf(1), "method"), "deltags");
  // After form decoding, the ampersand is still inside the JSON text, so it did not split the
  // field.
  EXPECT_EQ(formField(formOf(1), "tags"), R"(["x&y"])");
}

TEST_F(CPushTest, FailuresAreNeverReportedAsSuccess) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case cases[] = {
      {"no JSON", "<html>502 Bad Gateway</html>"},
      {"no error code", R"({"request_id": 1, "response_params": {"channel_id": "x"}})"},
      {"an error code that is no number", R"({"request_id": 1, "error_code": "busy"})"},
      {"empty", ""},
  };
  launch();
  CPush::registerDeviceToken(kToken);
  size_t results = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_.setReply("bind", c.reply);
    // Each attempt moves the clock 61 s past the last one, so that none of the five binds is
    // refused by the rate limit.
    clock_->advance(61);
    CPush::bindChannel();
    ASSERT_TRUE(waitForResults(++results));
    // A bad body, a missing code, a non-numeric code and an empty reply all map to the same text
    // code "10002".
    EXPECT_EQ(lastResult(), (ns::Dictionary{{"error_code", "10002"}, {"error_msg", "Network invalible"}}));
    EXPECT_EQ(CPush::getChannelId(), "");
  }
  // A reply without a request id still says its error code.
  service_.setReply("bind", R"({"error_code": 30607, "error_msg": "no such channel"})");
  clock_->advance(61);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(++results));
  // Without a request id, the numeric code and the message are still passed through.
  EXPECT_EQ(lastResult(), (ns::Dictionary{{"error_code", 30607}, {"error_msg", "no such channel"}}));
}

TEST_F(CPushTest, AServerOutsideTheTrustedAuthoritiesIsAFailedCall) {
  qmtest::TestCertificateAuthority stranger("Stranger Authority");
  // The impostor's certificate comes from an authority the client does not trust, so the call
  // fails before the service records any request.
  FakePushService impostor(stranger.issueServerIdentity());
  ns::Dictionary config = standardConfig();
  config.set("CPUSH_HOST", impostor.baseURL());
  installBundle(config);
  launch();
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));
  EXPECT_EQ(lastResult(), (ns::Dictionary{{"error_code", "10002"}, {"error_msg", "Network invalible"}}));
  EXPECT_EQ(impostor.requestCount(), 0u);
  EXPECT_EQ(CPush::getChannelId(), "");
  ASSERT_TRUE(waitForUploads());
  // Recorded with the code the application saw (the upload was answered 0 and so cleared; the
  // body shows it).
  ASSERT_EQ(log_.bodies().size(), 1u);
  // The upload body is turned back into a document before searching it; nullopt means that step
  // failed.
  std::optional<std::string> document = FakePushLog::undo(log_.bodies()[0]);
  ASSERT_TRUE(document);
  EXPECT_NE(document->find(R"("err_code":"10002")"), std::string::npos) << *document;
}

TEST_F(CPushTest, AfterATokenChangeAndAFailedBindTheNextBindIsSent) {
  launch();
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));

  CPush::registerDeviceToken(ns::Data{0xBE, 0xEF});
  service_.setReply("bind", R"({"request_id": 2, "error_code": 30600, "error_msg": "internal error"})");
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(2));
  EXPECT_EQ(formField(formOf(1), "device_token"), "beef");
  // The failed bind with "beef" leaves the old token at "0aff". That difference is why the next
  // bind goes to the service instead of being answered from the settings.
  EXPECT_EQ(cpush::getCPushConfig("device_token_old"), ns::Value("0aff")) << "kept from the last successful bind";

  service_.setReply("bind", FakePushService::successReply("ch2"));
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(3));
  EXPECT_EQ(service_.requestCount(), 3u);
  EXPECT_EQ(CPush::getChannelId(), "ch2");
  EXPECT_EQ(cpush::getCPushConfig("device_token_old"), ns::Value("beef"));
}

TEST_F(CPushTest, ADelegateWithoutOnMethodGetsNothingAndNothingIsStored) {
  // The delegate does not respond to onMethod, so the reply cannot be delivered.
  delegate_->responds = false;
  // With the debug switch on, the reply's arrival shows in the log.
  ns::Dictionary config = standardConfig();
  config.set("DEBUG", true);
  installBundle(config);
  ns::LogCapture log;
  launch();
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(pumpUntil([&] { return log.contains("HTTP Response: {"); }));
  EXPECT_TRUE(log.contains("register device token: 0aff"));
  // The logged URL ends in "/pushchannel/ " followed by the body, as written by the debug log.
  EXPECT_TRUE(log.contains("Start request, url: " + service_.baseURL() + "/rest/2.0/pushchannel/ \n post body: method=bind&"));
  EXPECT_TRUE(delegate_->results.empty());
  EXPECT_EQ(CPush::getChannelId(), "");
  ASSERT_TRUE(waitForUploads());
  // A result the delegate could not take stores no channel and produces no statistics upload.
  EXPECT_TRUE(log_.bodies().empty());
}

TEST_F(CPushTest, NotificationsAreLoggedAndCounted) {
  ns::LogCapture log;
  const ns::Dictionary payload{{"aps", ns::Dictionary{{"alert", "你好, 𝄞"}, {"badge", 1}}}};
  launch(ns::Dictionary{{ui::UIApplicationLaunchOptionsRemoteNotificationKey, payload}});
  // The message length counts UTF-16 units: 你, 好, the comma, the space, and 𝄞 as a surrogate pair
  // make 6.
  EXPECT_TRUE(log.contains(R"(handle notify info json {"aps":{"alert":"你好, 𝄞","badge":1}}, msg length 6)"))
      << (log.lines().empty() ? "" : log.lines().back());
  CPush::handleNotification(ns::Dictionary{{"aps", ns::Dictionary{{"alert", ns::Dictionary{{"body", "x"}}}}}});
  // An alert that is a dictionary rather than text counts as length 0.
  EXPECT_TRUE(log.contains("msg length 0"));
  auto actions = cpush::CPushStatisticsManager::sharedInstance()->actions();
  ASSERT_EQ(actions.size(), 2u);
  // Every value in a recorded action is text, including the timestamp and msg_len.
  EXPECT_EQ(actions[0]->toDictionary(), (ns::Dictionary{{"action_name", "010201"},
                                                        {"timestamp", std::to_string(int64_t(kUtcSeconds))},
                                                        {"msg_len", "6"},
                                                        {"network_status", "wifi"}}));
  ASSERT_TRUE(waitForUploads());
}

TEST_F(CPushTest, SetupMakesTheSettingsOnceAndStatisticsGoOnPerVersion) {
  using cpush::CPushUtility;
  // Before launch there is no settings file, so writing fails and reading gives nil.
  EXPECT_FALSE(CPushUtility::setPlist("settings", "channel_id", "x")) << "no settings file yet";
  EXPECT_TRUE(CPushUtility::getPlist("settings", "API_KEY").isNil());
  launch();
  EXPECT_EQ(CPushUtility::getPlist("settings", "API_KEY"), ns::Value("Gq7Rkey"));
  EXPECT_TRUE(CPushUtility::isEnableStats());
  // Storing nil as channel_id makes getChannelId return an empty string.
  EXPECT_TRUE(CPushUtility::setPlist("settings", "channel_id", ns::Value()));
  EXPECT_EQ(CPush::getChannelId(), "");

  CPushUtility::disableStats();
  CPush::setupChannel({});
  // Disabling statistics outlasts setupChannel as long as the bundle version stays the same.
  EXPECT_FALSE(CPushUtility::isEnableStats()) << "same version: not a first launch";
  EXPECT_EQ(CPushUtility::getPlist("settings", "stats_switch"), ns::Value("NO"));

  installBundle(standardConfig(), "111");
  CPush::setupChannel({});
  EXPECT_TRUE(CPushUtility::isEnableStats()) << "the first launch of a new version";
  EXPECT_EQ(CPushUtility::getPlist("settings", "stats_switch"), ns::Value("YES"));
}

TEST_F(CPushTest, ABundleWithoutConfigurationLeavesEverythingEmpty) {
  installBundle(ns::Value());
  // A bundle without configuration has no host, so the service address is set directly. It is
  // cleared at the end so later tests use the configured host.
  cpush::ServiceHosts::setRestBaseForTesting(service_.baseURL());
  launch();
  EXPECT_FALSE(cpush::CPushUtility::isEnableStats());
  CPush::registerDeviceToken(kToken);
  CPush::bindChannel();
  ASSERT_TRUE(waitForResults(1));
  // The service answered, but the result had nowhere to go.
  EXPECT_EQ(lastResult().get("channel_id"), ns::Value("ch1"));
  EXPECT_EQ(CPush::getChannelId(), "");
  // With no configuration, apikey is sent empty and the bind result is not kept.
  EXPECT_EQ(formField(formOf(0), "apikey"), "");
  cpush::ServiceHosts::setRestBaseForTesting(std::nullopt);
}

TEST(CPushUtilityTest, LocalSecondsFollowTheTimeZone) {
  ns::ScopedManualClock clock(kUtcSeconds);
  {
    qmtest::ScopedTimeZone zone("Asia/Shanghai");
    // The seconds are local time, so they differ between Asia/Shanghai and UTC. In UTC they equal
    // kUtcSeconds narrowed to 32 bits.
    EXPECT_EQ(cpush::CPushUtility::getCurrentSenconds(), kLocalSeconds);
  }
  qmtest::ScopedTimeZone zone("UTC");
  EXPECT_EQ(cpush::CPushUtility::getCurrentSenconds(), static_cast<int32_t>(kUtcSeconds));
}

}  // namespace
}  // namespace pushtest

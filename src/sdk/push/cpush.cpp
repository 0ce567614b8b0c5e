/*
 * Implements the push client: static entry points forward to the one shared instance, which builds
 * a signed form per call and sends it through a MethodConnector with itself as delegate. In
 * onResponse, each reply becomes a result for the delegate and an entry for the statistics. The
 * instance keeps the registered token, whether a bind is waiting for one, and the times of the
 * last three bind attempts. The settings file keeps the credentials and the ids from the last
 * successful bind. A bind consults that file first, then the rate limit, and only then the
 * network.
 */
#include "src/sdk/push/cpush.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "src/json/json_decoder.h"
#include "src/json/json_serializer.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/push/behavior.h"
#include "src/sdk/push/cpush_statistics_manager.h"
#include "src/sdk/push/cpush_utility.h"

namespace cpush {

namespace {

constexpr int kDeviceType = 4;
constexpr const char* kServiceVersion = "2";
constexpr int kSdkVersion = 3;
// How many seconds back the attempt three places earlier may lie for a new bind to be refused.
constexpr int kBindWindow = 60;

// Created on first use; the slot is not locked, which fits the client's main-thread use.
std::shared_ptr<CPush>& sharedSlot() {
  static std::shared_ptr<CPush> instance;
  return instance;
}

// Builds a result from its pairs in order; a pair without a value is left out, the rest stay.
ns::Dictionary result(std::initializer_list<std::pair<const char*, ns::Value>> pairs) {
  ns::Dictionary out;
  for (const auto& [key, value] : pairs) {
    if (!value.isNil()) out.set(key, value);
  }
  return out;
}

// The answer for a connector error or a reply that is not a service document; there is no request
// id to give.
ns::Dictionary transportFailure() { return result({{"error_code", "10002"}, {"error_msg", "Network invalible"}}); }

std::string deviceName() { return ui::Device::currentDevice()->name(); }

}  // namespace

std::shared_ptr<CPush> CPush::sharedInstance() {
  // Created lazily; after resetForTesting the next call makes a fresh instance with no token, no
  // waiting bind and zeroed bind times.
  if (!sharedSlot()) sharedSlot() = std::make_shared<CPush>();
  return sharedSlot();
}

void CPush::resetForTesting() { sharedSlot().reset(); }

void CPush::setupChannel(const ns::Dictionary& launchOptions) {
  auto self = sharedInstance();
  std::error_code ec;
  const std::string settings = ns::paths::documents() + "/" + kSettingsName + ".plist";
  // The bundle copy is tried only when the settings file is missing; a failed copy is only logged
  // and setup continues.
  if (!std::filesystem::exists(settings, ec) && !CPushUtility::copyPlistToDocuments(kBundleConfigName)) {
    debugLogf("CPushConfig.plist is not exists, please check!");
  }
  // Statistics are switched on only at a first launch; otherwise the stored switch is left as it
  // is.
  if (CPushUtility::isFirstLaunch()) {
    CPushUtility::enableStats();
    debugLogf("setupChannel, isFirstLaunch");
  } else {
    debugLogf("setupChannel, NOT isFirstLaunch");
  }
  const ns::Value* payload = launchOptions.find(ui::UIApplicationLaunchOptionsRemoteNotificationKey);
  // Only a dictionary payload is handled; a missing or other-typed launch entry is ignored.
  if (payload && payload->isDictionary()) self->_handleNotification(*payload->asDictionary());
}

void CPush::setDelegate(std::weak_ptr<CPushDelegate> delegate) { sharedInstance()->_setDelegate(std::move(delegate)); }
void CPush::registerDeviceToken(const ns::Data& token) { sharedInstance()->_registerDeviceToken(token); }
void CPush::handleNotification(const ns::Dictionary& payload) { sharedInstance()->_handleNotification(payload); }
void CPush::bindChannel() {
  auto self = sharedInstance();
  // Passes the token registered in this process, which is empty before registerDeviceToken; _bind
  // then falls back to the token stored in the settings file.
  self->_bind(self->mDeviceToken_);
}
void CPush::unbindChannel() { sharedInstance()->_unbind(); }
void CPush::setTag(const std::string& tag) { sharedInstance()->_setTags({tag}); }
void CPush::setTags(const std::vector<std::string>& tags) { sharedInstance()->_setTags(tags); }
void CPush::delTag(const std::string& tag) { sharedInstance()->_delTags({tag}); }
void CPush::delTags(const std::vector<std::string>& tags) { sharedInstance()->_delTags(tags); }
void CPush::listTags() { sharedInstance()->_listTags(); }
void CPush::setAccessToken(const std::string& token) { sharedInstance()->_setAccessToken(token); }
void CPush::setCpuss(const std::string& cpuss, const std::string& appId) { sharedInstance()->_setCpuss(cpuss, appId); }
std::string CPush::getChannelId() { return settingText("channel_id"); }
std::string CPush::getUserId() { return settingText("user_id"); }
std::string CPush::getAppId() { return settingText("app_id"); }

void CPush::_setDelegate(std::weak_ptr<CPushDelegate> delegate) { delegate_ = std::move(delegate); }

void CPush::_setAccessToken(const std::string& token) { setCPushConfig("access_token", token); }

void CPush::_setCpuss(const std::string& cpuss, const std::string& appId) {
  setCPushConfig("cpuss", cpuss);
  setCPushConfig("app_id", appId);
}

void CPush::_registerDeviceToken(const ns::Data& token) {
  // Kept as hex both in memory and in the settings file, so a later process can bind before the
  // token is registered again.
  mDeviceToken_ = ns::hexString(token);
  debugLogf("register device token: %s", mDeviceToken_.c_str());
  setCPushConfig("device_token", mDeviceToken_);
  // Resumes a bind that _bind parked because no token was known yet.
  if (bindWaiting_) bindChannel();
}

void CPush::_bind(const std::string& given) {
  // Cleared on entry, so that only a bind that finds no token at all leaves one waiting.
  bindWaiting_ = false;
  std::string token = given;
  debugLogf("use device token: %s", token.c_str());
  if (token.empty()) token = settingText("device_token");
  if (token.empty()) {
    ns::log("enter bind, device token is null");
    bindWaiting_ = true;
    return;
  }
  // Checked before the rate limit, so answers from the settings file never count toward the bind
  // times.
  if (hasBindAndAvailable(token)) {
    debugLogf("Has bind and still available");
    returnBindFromCache();
    return;
  }
  // Every bind that reaches here is counted, even a refused one, so repeated calls stay refused
  // until the oldest counted attempt falls out of the window.
  if (bindTooOften()) {
    debugLogf("Bind too often, return with nothing");
    returnBindByTooOften();
    return;
  }
  // The same identifier that hasBindAndAvailable later compares against udid_old.
  const std::string deviceId = FreeUDID::value();
  // What this bind sent becomes the last bound state only when the service accepts it, so a
  // failed bind never makes the next one look answered.
  send("bind", buildBindParams(token, deviceId), ns::Dictionary{{"device_token", token}, {"udid", deviceId}});
}

void CPush::_unbind() { send("unbind", buildUnbindParams()); }

void CPush::_setTags(const std::vector<std::string>& tags) {
  // An empty list sends nothing and gives the delegate no result.
  if (tags.empty()) {
    debugLogf("setTags: tags is empty.");
    return;
  }
  send("set_tag", buildSetTagsParams(tags));
}

void CPush::_delTags(const std::vector<std::string>& tags) {
  if (tags.empty()) {
    debugLogf("delTags: tags is empty.");
    return;
  }
  send("del_tag", buildDelTagsParams(tags));
}

void CPush::_listTags() { send("list_tag", buildListTagsParams()); }

void CPush::_handleNotification(const ns::Dictionary& payload) {
  const ns::Value aps = payload.get("aps");
  // Measured in UTF-16 code units of aps.alert, so "héllo" counts 5.
  const size_t length = ns::utf16::length(aps["alert"].stringValue());
  // The JSON is only for the log line; if serializing fails, the action is still recorded.
  std::optional<ns::Data> json = JSONCodecSerializing::JSONData(payload);
  ns::logf("handle notify info json %s, msg length %d", json ? ns::stringFromData(*json).c_str() : "(null)",
           static_cast<int>(length));
  // Only the length is kept for statistics, not the text.
  CPushStatisticsManager::addAction(PushBehavior::initWithDictionary(ns::Dictionary{{"msg_len", std::to_string(length)}}));
}

void CPush::send(const std::string& method, std::string body, ns::Dictionary userInfo) {
  // The connector is given a weak reference to this client, not ownership.
  auto connector = MethodConnector::request(method, std::move(body), weak_from_this());
  // userInfo travels with the request and comes back in onResponse; only bind fills it.
  connector->setUserInfo(std::move(userInfo));
  connector->startTask();
}

// The part shared by every form; it starts with "&" so it can follow "method=...".
std::string CPush::buildGeneralParams() {
  std::string form = "&device_type=" + std::to_string(kDeviceType);
  form += "&device_name=" + formValue(deviceName());
  const std::string cpuss = settingText("cpuss");
  // Credentials go by priority: a stored cpuss with its app id, else an access token, else the
  // bundle's API_KEY (empty when absent).
  if (cpuss.empty()) {
    const std::string accessToken = settingText("access_token");
    if (accessToken.empty()) {
      const ns::Value apiKey = CPushUtility::getBundlePlist(kBundleConfigName, "API_KEY");
      form += "&apikey=" + formValue(textValue(apiKey).value_or(""));
    } else {
      form += "&access_token=" + formValue(accessToken);
    }
  } else {
    form += "&cpuss=" + formValue(cpuss) + "&appid=" + formValue(settingText("app_id"));
  }
  // One reading of the clock feeds both timestamp and vcode, so the signature matches the sent
  // time.
  const int32_t seconds = CPushUtility::getCurrentSenconds();
  form += "&timestamp=" + std::to_string(seconds);
  form += "&v=" + std::string(kServiceVersion);
  form += "&sdk_version=" + std::to_string(kSdkVersion);
  // The signature is the MD5 of the percent-escaped seconds followed by the client secret; the
  // secret itself never goes into the form.
  form += "&vcode=" + CPushUtility::md5(ns::addingPercentEscapes(std::to_string(seconds) + kSecret));
  return form;
}

std::string CPush::buildBindParams(const std::string& token, const std::string& deviceId) {
  // The form's method names differ from the delegate's: "bind" here, but "settags", "deltags" and
  // "listags" for the tag calls.
  std::string form = "method=bind" + buildGeneralParams();
  form += "&device_id=" + formValue(deviceId);
  form += "&device_token=" + formValue(token);
  form += "&bind_name=" + formValue(deviceName());
  form += "&is_product=" + std::to_string(CPushUtility::getProductionMode());
  return form;
}

std::string CPush::buildUnbindParams() { return "method=unbind" + buildGeneralParams(); }

std::string CPush::buildSetTagsParams(const std::vector<std::string>& tags) {
  return "method=settags" + buildGeneralParams() + buildTagsParams(tags);
}

std::string CPush::buildDelTagsParams(const std::vector<std::string>& tags) {
  return "method=deltags" + buildGeneralParams() + buildTagsParams(tags);
}

std::string CPush::buildListTagsParams() { return "method=listags" + buildGeneralParams(); }

std::string CPush::buildTagsParams(const std::vector<std::string>& tags) {
  std::string list = "[";
  // Quotes each tag and joins them with commas: {"a","b"} gives ["a","b"] and an empty list gives
  // []. The whole list is then percent-encoded as one value.
  for (size_t i = 0; i < tags.size(); ++i) list += (i ? ",\"" : "\"") + tags[i] + "\"";
  list += "]";
  return "&tags=" + formValue(list);
}

// Decided from the settings file and FreeUDID alone. It needs a stored channel id, the current
// device identifier equal to udid_old, and the stored device_token equal to the one saved by the
// last successful bind.
bool CPush::hasBindAndAvailable(const std::string&) {
  return !settingText("channel_id").empty() && settingText("udid_old") == FreeUDID::value() &&
         getCPushConfig("device_token_old") == getCPushConfig("device_token");
}

bool CPush::bindTooOften() {
  const int32_t now = CPushUtility::getCurrentSenconds();
  // bindTimes_[0] is the attempt three back. With attempts at 100, 110 and 120, one at 130 gives
  // 130 - 100 = 30 ≤ 60 and is refused; the zeroed initial times never trip it.
  const bool tooOften = static_cast<int64_t>(now) - bindTimes_[0] <= kBindWindow;
  // Drops the oldest time and appends now, whether or not the attempt is refused.
  bindTimes_ = {bindTimes_[1], bindTimes_[2], now};
  return tooOften;
}

std::shared_ptr<CPushDelegate> CPush::answeringDelegate() const {
  auto delegate = delegate_.lock();
  // A delegate that has gone away or does not implement onMethod yields null, which callers take
  // as nobody to answer.
  return delegate && delegate->respondsToOnMethodResponse() ? delegate : nullptr;
}

void CPush::returnBindFromCache() {
  auto delegate = answeringDelegate();
  if (!delegate) return;
  // The ids come from the settings file; result drops any that are missing.
  delegate->onMethod("bind", result({{"request_id", kCachedRequestId},
                                     {"error_code", "0"},
                                     {"app_id", getCPushConfig("app_id")},
                                     {"user_id", getCPushConfig("user_id")},
                                     {"channel_id", getCPushConfig("channel_id")}}));
}

void CPush::returnBindByTooOften() {
  auto delegate = answeringDelegate();
  if (!delegate) return;
  delegate->onMethod("bind", result({{"error_code", "22"}, {"error_msg", "Bind too frequence"}}));
}

void CPush::onResponse(MethodConnector& connector, const std::optional<ns::Data>& data, int errorCode) {
  // A missing body becomes nil, which falls into the transport-failure branch below.
  const ns::Value reply = data ? JSONCodecDeserializing::objectFromJSONData(*data) : ns::Value();
  debugLogf("HTTP Response: %s", reply.description().c_str());
  auto delegate = answeringDelegate();
  if (!delegate) return;

  const std::string& method = connector.requestMethod();
  // A reply that is no service document (a proxy's page, an empty body) is a failed call,
  // never a success.
  const std::optional<int64_t> code = reply.isDictionary() ? integerValue(reply["error_code"]) : std::nullopt;
  const ns::Value& params = reply["response_params"];
  ns::Dictionary response;
  // A connector error, or an error_code that is not an integer, gives "10002"; a numeric nonzero
  // code passes the service's own request id, code and message through.
  if (errorCode != 0 || !code) {
    response = transportFailure();
  } else if (*code != 0) {
    response = result({{"request_id", reply["request_id"]},
                       {"error_code", reply["error_code"]},
                       {"error_msg", reply["error_msg"]}});
  } else if (method == "bind") {
    // A successful bind stores the returned ids, plus the token and device identifier it was sent
    // with (from userInfo); together they let the next bind of the same token be answered from the
    // settings file.
    response = result({{"request_id", reply["request_id"]},
                       {"error_code", "0"},
                       {"app_id", params["appid"]},
                       {"user_id", params["user_id"]},
                       {"channel_id", params["channel_id"]},
                       {"response_params", params}});
    setCPushConfig("channel_id", params["channel_id"]);
    setCPushConfig("user_id", params["user_id"]);
    setCPushConfig("app_id", params["appid"]);
    setCPushConfig("device_token_old", connector.userInfo().get("device_token"));
    setCPushConfig("udid_old", connector.userInfo().get("udid"));
  } else if (method == "unbind") {
    response = result({{"request_id", reply["request_id"]}, {"error_code", "0"}, {"response_params", params}});
    // Clearing the channel id makes hasBindAndAvailable false, so the next bind goes to the
    // service.
    setCPushConfig("channel_id", "");
    setCPushConfig("user_id", "");
    setCPushConfig("app_id", "");
  } else {
    // The tag calls' successes carry only the request id, the parameters and "0".
    response = result({{"request_id", reply["request_id"]}, {"response_params", params}, {"error_code", "0"}});
  }
  delegate->onMethod(method, response);

  // Recorded after the delegate is answered. err_code is the code just given to the delegate, and
  // ApiBehavior maps the method to its action code.
  CPushStatisticsManager::addAction(ApiBehavior::initWithDictionary(ns::Dictionary{
      {"method", method},
      {"request_id", reply["request_id"]},
      {"err_code", textValue(response.get("error_code")).value_or("0")},
  }));
}

}  // namespace cpush

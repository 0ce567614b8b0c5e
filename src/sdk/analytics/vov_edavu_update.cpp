// VovEdavu: the update check and its alert, the online configuration, page views and location.
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/analytics/vov_edavu_internal.h"
#include "src/sdk/analytics/vov_edavu_state.h"

using vovedavu::state;

namespace {


// A value as a "%@" format writes it.
std::string formatted(const ns::Value& value) {
  // Nil gives "(null)" and a string gives its own text without quotes; any other kind falls back
  // to its description.
  if (value.isNil()) return "(null)";
  return value.isString() ? value.stringValue() : value.description();
}

// One form POST of {"content": JSON} to url; the reply's bytes, or nullopt (with the error logged
// under tag) when none came.
std::optional<std::string> postContent(const std::string& url, const ns::Dictionary& content, const char* tag,
                                       const char* errorTag) {
  // Content that cannot be written as JSON is still posted, as an empty text, rather than
  // cancelling the request.
  std::string json = VDANUtil::JSONFragment(content).value_or("");
  dedovLog("(Request  %s) content=%s", tag, json.c_str());
  // An address that does not parse returns nullopt with nothing logged, so the caller goes on to
  // its fallback host.
  auto address = ns::URL::URLWithString(url);
  if (!address) return std::nullopt;
  ns::URLRequest request(*address);
  request.setHTTPMethod("POST");
  request.addValue("application/x-www-form-urlencoded", "Content-Type");
  // The whole JSON is URL-encoded into one form field named content, to match the form
  // Content-Type above.
  request.setHTTPBody(ns::dataFromString("content=" + VDANUtil::urlEncode(json)));
  ns::ErrorPtr error;
  // Blocks the calling thread until a reply or failure. The response object is not asked for
  // (nullptr), so only a missing reply body counts as failure here.
  auto reply = ns::URLConnection::sendSynchronousRequest(request, nullptr, &error);
  if (!reply) {
    if (error) dedovLog("%s %s", errorTag, error->description().c_str());
    return std::nullopt;
  }
  return ns::stringFromData(*reply);
}

}  // namespace

// --- Update check.

void VovEdavu::checkUpdate() {
  // Makes sure the shared instance exists before the stored alert texts are read.
  sharedInstance();
  std::string title, cancel, other;
  {
    // The texts are copied out under the state mutex and the lock is released before the other
    // overload runs, because that overload takes the same non-recursive mutex again.
    std::lock_guard lock(state().mutex);
    title = state().alertTitle.value_or("");
    cancel = state().alertCancel;
    other = state().alertOther;
  }
  checkUpdate(title, cancel, other);
}

void VovEdavu::checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                           const std::string& otherButtonTitles) {
  // The texts are stored before the check is queued, so the alert shown later on the main run loop
  // reads these values.
  auto internal = sharedInternal();
  {
    std::lock_guard lock(state().mutex);
    state().alertTitle = title;
    state().alertCancel = cancelButtonTitle;
    state().alertOther = otherButtonTitles;
  }
  // The network check runs on creatQueue, not on the caller's thread.
  internal->creatQueue()->addOperation([] { checkAppUpdateResult(); });
}

void VovEdavu::checkUpdateWithDelegate(const std::weak_ptr<VovEdavuDelegate>& delegate, const std::string& selector) {
  sharedInternal()->setDelegate(delegate);
  // Counts the colons: a selector with one parameter has exactly one, so parts is 2. "appUpdate:"
  // gives 2; "appUpdate" gives 1 and only logs the warning.
  size_t parts = 1;
  for (char c : selector) parts += c == ':';
  if (parts != 2) ns::log("[VovEdavu checkUpdate:selector] selector must have one parameter of NSDictionary * !");
  // The selector is stored even when the check above fails. checkAppUpdate uses it only when the
  // delegate does not answer the AppUpdate selector.
  setAppUpdateSeletor(selector);
  checkUpdate();
}

void VovEdavu::checkAppUpdateResult() {
  auto hosts = VovEdavu::hosts();
  // The fallback host is tried only when the first one gives no reply at all; a reply that is not
  // JSON still counts as done.
  if (!checkAppUpdate(hosts.update + "/api/check_app_update")) checkAppUpdate(hosts.updateFallback + "/api/check_app_update");
}

ns::Dictionary VovEdavu::setAppUpdateData() {
  auto vov = sharedInstance();
  return ns::Dictionary{
      {"package", VDANUtil::appPackageNameString()}, {"current_version", VDANUtil::appVersionString()},
      {"appkey", vov->appKey()},                     {"sdk_type", VDANUtil::sdkTypeString()},
      {"type", "update"},                            {"time", VDANUtil::timeString()},
      {"channel", vov->channelId()},
  };
}

bool VovEdavu::checkAppUpdate(const std::string& url) {
  auto reply = postContent(url, setAppUpdateData(), "checkAppUpdate", "(Error    checkAppUpdate)");
  if (!reply) return false;
  dedovLog("(Response checkAppUpdate) %s", reply->c_str());
  ns::Value answer = VDANUtil::JSONValue(*reply);
  // Only a dictionary is an answer; anything else is handed on as nothing.
  if (answer.isDictionary()) {
    // The running app version is added to the answer that is handed on.
    answer.asDictionary()->set("current_version", VDANUtil::appVersionString());
  } else {
    answer = ns::Value();
  }
  auto internal = sharedInternal();
  auto delegate = internal->delegate();
  std::string selector = appUpdateSeletor();
  // Three ways out, tried in order. First, the delegate's appUpdate, called directly on this
  // queue's thread. Otherwise, the stored selector, performed on the main run loop when the
  // delegate is an ns::Object. Otherwise, only when update is "YES", the built-in alert on the
  // main run loop.
  if (delegate && internal->delegateHas(VovEdavuDelegate::Selector::AppUpdate)) {
    delegate->appUpdate(answer);
  } else if (!selector.empty() && std::dynamic_pointer_cast<ns::Object>(delegate)) {
    auto target = std::dynamic_pointer_cast<ns::Object>(delegate);
    ns::RunLoop::main().perform([target, selector, answer] { target->perform(selector, {answer}); });
  } else if (answer["update"] == ns::Value("YES")) {
    ns::RunLoop::main().perform([answer] { appUpdateWithAlert(answer); });
  }
  // True whenever a reply arrived, even an unusable one, so checkAppUpdateResult does not try the
  // fallback host.
  return true;
}

void VovEdavu::appUpdateWithAlert(const ns::Value& answer) {
  std::string title, cancel, other;
  {
    std::lock_guard lock(state().mutex);
    // A missing or non-string path clears any path from an earlier answer, so the other button
    // then opens nothing.
    const ns::Value& path = answer["path"];
    state().updatePath = path.isString() ? std::optional<std::string>(path.stringValue()) : std::nullopt;
    title = state().alertTitle.value_or("");
    cancel = state().alertCancel;
    other = state().alertOther;
  }
  const ns::Value& version = answer["version"];
  const ns::Value& log = answer["update_log"];
  // The version is appended straight to the title, so a title "New version " with version "2.1"
  // shows "New version 2.1". The update log becomes the message.
  auto alert = std::make_shared<ui::AlertView>(title + (version.isNil() ? "" : formatted(version)),
                                               log.isNil() ? "" : formatted(log), sharedInstance(), cancel,
                                               std::vector<std::string>{other});
  alert->show();
}

void VovEdavu::alertViewClickedButtonAtIndex(ui::AlertView&, int64_t buttonIndex) {
  // Only button index 1 acts; the alert built above has a cancel button and one other button.
  if (buttonIndex != 1) return;
  auto path = updatePagePath();
  // Nothing opens when the last answer carried no path.
  if (path) ui::Application::sharedApplication()->openURL(*path);
}

std::string VovEdavu::appUpdateSeletor() {
  std::lock_guard lock(state().mutex);
  return state().updateSelector;
}

void VovEdavu::setAppUpdateSeletor(const std::string& selector) {
  std::lock_guard lock(state().mutex);
  state().updateSelector = selector;
}

std::string VovEdavu::updateAlertTitle() {
  sharedInstance();
  std::lock_guard lock(state().mutex);
  return state().alertTitle.value_or("");
}

std::optional<std::string> VovEdavu::updatePagePath() {
  std::lock_guard lock(state().mutex);
  return state().updatePath;
}

// --- Online configuration.

void VovEdavu::updateOnlineConfig() {
  // Runs on creatQueue; updateOnlineConfigSync runs the same steps on the caller's thread and
  // blocks on the network.
  sharedInternal()->creatQueue()->addOperation([] { _updateOnlineConfig(); });
}

void VovEdavu::updateOnlineConfigSync() { _updateOnlineConfig(); }

void VovEdavu::_updateOnlineConfig() {
  auto hosts = VovEdavu::hosts();
  // As with the update check, the fallback is tried only when the first host gives no reply.
  if (!getOnlineConfigParams(hosts.config + "/check_config_update")) {
    getOnlineConfigParams(hosts.configFallback + "/check_config_update");
  }
  // The notification is posted on the main run loop whether or not either host replied, carrying
  // whatever parameters are stored by then.
  ns::RunLoop::main().perform([] { postOnlineConfigDidFinishedNotification(); });
}

ns::Dictionary VovEdavu::setConfigData() {
  auto vov = sharedInstance();
  ns::Dictionary data{
      {"package", VDANUtil::appPackageNameString()}, {"sdk_version", VDANUtil::sdkVersionString()},
      {"appkey", vov->appKey()},                     {"sdk_type", VDANUtil::sdkTypeString()},
      {"type", "online_config"},                     {"channel", vov->channelId()},
      {"time", VDANUtil::timeString()},
  };
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // Only keys present in the user defaults are added; a missing one is left out of the request.
  for (const char* key : {"report_policy", "last_config_time"}) {
    ns::Value value = defaults->objectForKey(key);
    if (!value.isNil()) data.set(key, value);
  }
  defaults->synchronize();
  return data;
}

bool VovEdavu::getOnlineConfigParams(const std::string& url) {
  auto reply = postContent(url, setConfigData(), "OnlineConfig", "(Error   OnlineConfig)");
  if (!reply) return false;
  ns::Value answer = VDANUtil::JSONValue(*reply);
  dedovLog("(Response OnlineConfig) %s", answer.description().c_str());
  auto defaults = ns::UserDefaults::standardUserDefaults();
  if (answer.isDictionary()) {
    const ns::Value& policy = answer["report_policy"];
    if (!policy.isNil()) {
      // The policy is saved first and then applied to the running kit through setReportPolicy.
      defaults->setInteger(policy.int64Value(), "report_policy");
      defaults->synchronize();
      setReportPolicy(static_cast<int>(policy.int64Value()));
    }
    const ns::Value& interval = answer["report_interval"];
    if (!interval.isNil()) {
      int64_t seconds = interval.int64Value();
      // An interval outside 10 to 86400 seconds becomes 10, not the nearest bound: 5 and 100000
      // both give 10, while 600 stays 600.
      if (seconds < 10 || seconds > 86400) seconds = 10;
      defaults->setInteger(seconds, "dedov_report_interval");
      defaults->synchronize();
      setLogSendInterval(static_cast<double>(seconds));
    }
    // The time and parameters are stored only when config_update is exactly "Yes". When
    // online_params is absent, the earlier parameters stay.
    if (answer["config_update"] == ns::Value("Yes")) {
      defaults->setObject(answer["last_config_time"], "last_config_time");
      const ns::Value& params = answer["online_params"];
      if (!params.isNil()) defaults->setObject(params, "online_params");
    }
  }
  defaults->synchronize();
  return true;
}

void VovEdavu::postOnlineConfigDidFinishedNotification() {
  ns::Value params = getConfigParams();
  // Stored parameters that are not a dictionary are posted as an empty dictionary.
  const ns::Dictionary* dictionary = params.asDictionary();
  ns::NotificationCenter::defaultCenter().postNotificationName("OnlineConfigDidFinishedNotification",
                                                               sharedInstance(),
                                                               dictionary ? *dictionary : ns::Dictionary());
}

ns::Value VovEdavu::getConfigParams() {
  ns::Value params = ns::UserDefaults::standardUserDefaults()->objectForKey("online_params");
  dedovLog("(online_params) %s", formatted(params).c_str());
  return params;
}

std::optional<std::string> VovEdavu::getConfigParams(const std::string& key) {
  ns::Value params = getConfigParams();
  const ns::Value& value = params[key];
  // A missing key gives nullopt. Any other value is turned into text by formatted, so a non-string
  // comes back as its description.
  if (value.isNil()) return std::nullopt;
  return formatted(value);
}

// --- Page views.

void VovEdavu::logPageView(const std::optional<std::string>& name, int seconds) {
  dedovLog("(logPageView) %s %d seconds", name.value_or("(null)").c_str(), seconds);
  // A nil name or a zero or negative duration is dropped. An empty name is still recorded, unlike
  // in beginLogPageView.
  if (!name || seconds <= 0) return;
  std::lock_guard lock(state().mutex);
  state().pageViews.push_back(ns::Array{*name, seconds});
}

void VovEdavu::beginLogPageView(const std::optional<std::string>& name) {
  if (!nonEmptyText(name)) return;
  std::lock_guard lock(state().mutex);
  // A second begin for the same name overwrites the first, so only the latest start is timed.
  state().pageViewStarts.set(*name, ns::Clock::nowSeconds());
}

void VovEdavu::endLogPageView(const std::optional<std::string>& name) {
  if (!name) return;
  double start = 0;
  {
    std::lock_guard lock(state().mutex);
    const ns::Value* begun = state().pageViewStarts.find(*name);
    // An end without a matching begin records nothing.
    if (!begun) return;
    start = begun->doubleValue();
    state().pageViewStarts.remove(*name);
  }
  double now = ns::Clock::nowSeconds();
  // Each time is truncated to whole seconds before subtracting. So 10.9 to 11.1 counts as 1
  // second, while 10.1 to 10.9 counts as 0 and logPageView then drops it.
  logPageView(name, static_cast<int>(std::trunc(now)) - static_cast<int>(std::trunc(start)));
}

void VovEdavu::logPageView(const std::optional<std::string>& name) {
  if (!nonEmptyText(name)) return;
  double now = ns::Clock::nowSeconds();
  std::lock_guard lock(state().mutex);
  // The first call with a name starts timing. The second stores [name, elapsed seconds with
  // fractions, start] and clears the start, so a third call starts again.
  if (const ns::Value* begun = state().toggleStarts.find(*name)) {
    double start = begun->doubleValue();
    state().toggleViews.push_back(ns::Array{*name, now - start, start});
    state().toggleStarts.remove(*name);
  } else {
    state().toggleStarts.set(*name, now);
  }
}

// Returns a copy of the begin/end and timed views only; toggle views are not included.
ns::Array VovEdavu::dedovPageViews() {
  std::lock_guard lock(state().mutex);
  return state().pageViews;
}

// --- Location.

void VovEdavu::setLatitude(double latitude, double longitude) {
  // A zero in either coordinate counts as unset. The call is ignored, and the stored location and
  // its time stay as they were.
  if (latitude == 0 || longitude == 0) {
    dedovLog("Latitude or longitude may be wrong.");
    return;
  }
  double ms = ns::Clock::nowSeconds() * 1000;
  std::lock_guard lock(state().mutex);
  state().latitude = latitude;
  state().longitude = longitude;
  // The time is in milliseconds. The magnitude check keeps the cast within int64 range; otherwise
  // 0 is stored.
  state().gpsTime = std::fabs(ms) < 9.0e18 ? static_cast<int64_t>(ms) : 0;
}

void VovEdavu::setLocation(const std::optional<std::pair<double, double>>& coordinate) {
  // No coordinate passes 0, 0, which setLatitude rejects.
  setLatitude(coordinate ? coordinate->first : 0, coordinate ? coordinate->second : 0);
}

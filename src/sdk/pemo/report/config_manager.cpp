/*
 * Holds the policy settings dictionary. It starts from the built-in defaults, which the saved
 * property list replaces when it reads as a dictionary. updateConfig compares the saved stamp plus
 * the refresh period with the clock and calls requestConfig. requestConfig sends a GET through one
 * reused APIBase call whose callback is requestConfigResponse. A successful reply copies the
 * recognised keys of the expected kinds into the settings, saves them with a fresh stamp and
 * passes the telemetry switch to RZDataReport. The instance must be owned by a shared_ptr, since
 * requestConfig calls shared_from_this.
 */
#include "src/sdk/pemo/report/config_manager.h"

#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/decimal_number.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"

NS_DEFINE_CLASS(ConfigManager, ns::Object)

namespace {

constexpr const char* kDataReportEnable = "DataReportEnable";
constexpr const char* kConfigTimeStamp = "ConfigTimeStamp";
constexpr const char* kConfigTimeFrequency = "ConfigTimeFrequency";
constexpr double kSecondsPerHour = 3600;
// The version this part of the kit announces; the request layer's SDK information replaces it.
constexpr const char* kPolicySdkVersion = "1.3";
constexpr const char* kPolicyStatusVersion = "6.0";

// A number of the reply as the settings keep it: the codec reads a number that is not a whole
// one as an exact decimal, which a property list holds as a real. nil for anything else.
ns::Value number(const ns::Value& value) {
  if (value.isNumber()) return value;
  if (const auto decimal = value.objectAs<ns::DecimalNumber>()) return decimal->doubleValue();
  return ns::Value();
}

ns::Value string(const ns::Value& value) { return value.isString() ? value : ns::Value(); }

// A reply key, the setting it replaces, and the value of the expected kind (nil otherwise).
struct ReplySetting {
  const char* replyKey;
  const char* setting;
  ns::Value (*valueOfKind)(const ns::Value&);
};
// Each row is checked on its own: a missing or wrongly kinded value skips only its own setting.
constexpr ReplySetting kReplySettings[] = {
    {"Common_ta_enable", kDataReportEnable, &number},
    {"Common_frequency", kConfigTimeFrequency, &number},
    {"Common_SSO", "CommonSSo", &number},
    {"Common_SSO_RedovVersion", "CommonSSoREdovVersion", &string},
    {"Common_SSO_REdovSchema", "CommonSSOREdovSchema", &string},
};

std::mutex instanceMutex;
// Guarded by instanceMutex, so concurrent GetInstance and resetForTesting calls do not race on
// creation.
std::shared_ptr<ConfigManager> instance;

}  // namespace

std::shared_ptr<ConfigManager> ConfigManager::GetInstance() {
  std::lock_guard lock(instanceMutex);
  if (!instance) instance = std::make_shared<ConfigManager>();
  return instance;
}

void ConfigManager::resetForTesting() {
  std::lock_guard lock(instanceMutex);
  instance.reset();
}

ns::Dictionary ConfigManager::defaultConfig() {
  return ns::Dictionary{
      {kDataReportEnable, true},
      {"SafariEnable", true},
      {"WebViewEnable", true},
      {kConfigTimeStamp, 0.0},
      {kConfigTimeFrequency, 24.0},
      {"CommonSSo", 1},
      {"CommonSSoREdovVersion", "3.5.0"},
      {"CommonSSOREdovSchema", "newredovsdk"},
  };
}

// The path and system version are fixed for the instance's life; loadLocalConfig runs last so a
// stored file overrides defaultConfig.
ConfigManager::ConfigManager()
    : config_(defaultConfig()),
      iosver_(ui::Device::currentDevice()->systemVersion()),
      path_(ns::paths::documents() + "/" + kRZSdkConfigFileName) {
  loadLocalConfig();
}

void ConfigManager::loadLocalConfig() {
  ns::ErrorPtr error;
  ns::Value stored = ns::propertyListWithContentsOfFile(path_, &error);
  if (ns::Dictionary* settings = stored.asDictionary()) {
    // The file's dictionary replaces the settings whole: keys it lacks are not filled in from the
    // defaults.
    config_ = std::move(*settings);
  } else if (!(error && error->code() == ns::kFileReadNoSuchFileError)) {
    // Switching the telemetry off because a file went bad would be the wrong default.
    ns::log("ConfigManager: " + path_ + " holds no settings; the defaults stay");
  }
}

void ConfigManager::saveLocalConfig() {
  // The stamp is set in memory before writing, so it holds even when the write fails.
  config_.set(kConfigTimeStamp, ns::Clock::nowSeconds());
  ns::ErrorPtr error;
  if (!ns::writePropertyListToFile(config_, path_, ns::PropertyListFormat::XML, &error)) {
    ns::log("ConfigManager: cannot write " + path_ + (error ? ": " + error->localizedDescription() : ""));
  }
}

void ConfigManager::updateConfig() {
  // Example: a stamp of 0 (never saved) and a frequency of 24 give a period of 86400 seconds, so
  // the first call sends a request.
  const double stamp = config_.get(kConfigTimeStamp).doubleValue();
  const double period = config_.get(kConfigTimeFrequency).doubleValue() * kSecondsPerHour;
  if (ns::Clock::nowSeconds() - stamp > period) requestConfig();
}

bool ConfigManager::requestConfig() {
  ns::Dictionary params;
  if (appid_) params.set("client_id", *appid_);
  params.set("sdkv", kPolicySdkVersion);
  params.set("sdkp", "i");
  params.set("status_os", iosver_);
  params.set("status_version", kPolicyStatusVersion);
  // Created once and reused; openUrl on it cancels any request still in flight, so only the latest
  // policy request can answer.
  if (!apiRequest_) {
    // The call holds the manager weakly while the manager holds the call, so the two do not keep
    // each other alive.
    apiRequest_ = APIBase::initWithTarget(
        std::static_pointer_cast<ConfigManager>(shared_from_this()),
        [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
          static_cast<ConfigManager&>(target).requestConfigResponse(response);
        },
        "GET", ns::Value());
  }
  apiRequest_->openUrl(RezidarHosts::url(RezidarService::Policy, kRZPolicyPath), std::nullopt, std::nullopt, appid_,
                       std::move(params));
  return true;
}

void ConfigManager::requestConfigResponse(const std::shared_ptr<APIResponse>& response) {
  // A transport failure, or a body that is not a non-empty dictionary (retCode 1), stops here with
  // nothing changed.
  if (!response || response->retCode() != 0 || !response->jsonResponse()) return;
  const ns::Dictionary& reply = *response->jsonResponse();
  const ns::Value ret = number(reply.get("ret"));
  // A missing ret is accepted; any non-zero number refuses the whole reply.
  if (!ret.isNil() && ret.doubleValue() != 0) return;

  bool copied = false;
  for (const ReplySetting& entry : kReplySettings) {
    ns::Value value = entry.valueOfKind(reply.get(entry.replyKey));
    if (value.isNil()) continue;
    config_.set(entry.setting, std::move(value));
    copied = true;
  }
  if (copied) saveLocalConfig();
  // Runs on every accepted reply, even one that carried no settings, so the telemetry follows the
  // stored switch.
  RZDataReport::rtaSetEnable(isDataReportEnable());
}

bool ConfigManager::isDataReportEnable() const { return config_.get(kDataReportEnable).boolValue(); }

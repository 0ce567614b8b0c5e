/*
 * Sends usage reports and forwards telemetry calls. On the report path, sendReport builds a
 * parameter dictionary and hands it to http, which fires a GET to the report host; only type 0
 * reaches it. On the telemetry path, the native entry points ask ConfigManager's shared instance
 * whether the policy switch is on before calling DUD4ED, while the js_ entry points call DUD4ED
 * directly. rtaReportApi and js_rtaReportApi first let ConfigManager refresh the policy when it is
 * due. That refresh answers later, so the switch read right after it is the one already held.
 */
#include "src/sdk/pemo/report/rz_data_report.h"

#include <cmath>
#include <vector>

#include "src/sdk/pemo/report/config_manager.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"

namespace {

constexpr int32_t kUsageReportType = 0;
constexpr uint32_t kSendPeriodMinutes = 1440;
constexpr int32_t kReportStrategyPeriodic = 5;
constexpr const char* kChannel = "VOVeduror";
constexpr const char* kAppKeyPrefix = "Iqc";
constexpr const char* kRequireApiEvent = "requireApi";

// Reads the switch afresh on each call, so a policy reply that arrives later affects the next
// call.
bool policyAllowsTelemetry() { return ConfigManager::GetInstance()->isDataReportEnable(); }

// Whole seconds, truncated; what cannot be a count of seconds (NaN) is 0.
int64_t wholeSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  constexpr double kLimit = 9.2e18;
  return static_cast<int64_t>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, seconds))));
}

bool sendReport(const ns::Value& action, const std::optional<std::string>& appid, std::optional<double> timeInterval,
                const std::optional<std::string>& ver) {
  // A non-string action sends nothing and returns false; this is the only failure the report path
  // reports.
  if (!action.isString()) return false;
  ns::Dictionary params{
      {"strValue", appid.value_or("")},
      {"nValue", action},
      {"qver", ver.value_or(qverDefault)},
  };
  // Without a time the "elt" key is absent rather than 0.
  if (timeInterval) params.set("elt", std::to_string(wholeSeconds(*timeInterval)));
  params.set("tag", "0");
  RZDataReport::http(params);
  return true;
}

// Turns an optional argument into the event's argument list: nil gives an empty list.
std::vector<std::string> oneArgument(const std::optional<std::string>& argument) {
  if (!argument) return {};
  return {*argument};
}

}  // namespace

bool RZDataReport::reportData(int32_t type, const ns::Value& action, const std::optional<std::string>& appid,
                              const std::optional<std::string>& ver) {
  // Any type other than 0 returns true without sending anything.
  if (type != kUsageReportType) return true;
  return reportBonuliData(action, appid, ver);
}

bool RZDataReport::reportDataWithTime(int32_t type, const ns::Value& action, const std::optional<std::string>& appid,
                                      double timeInterval, const std::optional<std::string>& ver) {
  if (type != kUsageReportType) return true;
  return reportBonuliDataWithTime(action, appid, timeInterval, ver);
}

bool RZDataReport::reportBonuliData(const ns::Value& action, const std::optional<std::string>& appid,
                                    const std::optional<std::string>& ver) {
  return sendReport(action, appid, std::nullopt, ver);
}

bool RZDataReport::reportBonuliDataWithTime(const ns::Value& action, const std::optional<std::string>& appid,
                                            double timeInterval, const std::optional<std::string>& ver) {
  return sendReport(action, appid, timeInterval, ver);
}

void RZDataReport::http(const ns::Dictionary& params) {
  // Nobody holds the request: its connection keeps it alive until the exchange ends.
  RezidarRequest::getRequestWithParams(params, "GET", {}, RezidarHosts::url(RezidarService::Report, kRZReportPath))
      ->connect();
}

void RZDataReport::rtaStart(const std::optional<std::string>& appid) {
  if (policyAllowsTelemetry()) start4VOVeduror(appid);
}

void RZDataReport::start4VOVeduror(const std::optional<std::string>& appid) {
  const auto config = DUD4EDConfig::getInstance();
  // The configuration is set before startWithAppkey, so the telemetry starts with these values.
  config->setSendPeriodMinutes(kSendPeriodMinutes);
  config->setReportStrategy(kReportStrategyPeriodic);
  config->setChannel(kChannel);
  // Without an app id there is no key to start with.
  if (appid) DUD4ED::startWithAppkey(kAppKeyPrefix + *appid);
}

void RZDataReport::rtaSetEnable(bool enable) { DUD4EDConfig::getInstance()->setStatEnable(enable); }

void RZDataReport::rtaReportApi(const std::optional<std::string>& api) {
  // The refresh is asked for even while the switch is off, so a later policy reply can turn it
  // back on.
  ConfigManager::GetInstance()->updateConfig();
  if (policyAllowsTelemetry()) DUD4ED::trackCustomEvent(kRequireApiEvent, oneArgument(api));
}

void RZDataReport::rtaSetAccount(const std::optional<std::string>& account) {
  if (policyAllowsTelemetry()) DUD4ED::reportPemo(account);
}

void RZDataReport::js_rtaStart(const std::optional<std::string>& appid) { start4VOVeduror(appid); }

void RZDataReport::js_rtaSetEnable(bool enable) { rtaSetEnable(enable); }

void RZDataReport::js_rtaReportApi(const std::optional<std::string>& eventId,
                                   const std::optional<std::string>& arrayStr) {
  ConfigManager::GetInstance()->updateConfig();
  // Unlike rtaReportApi, the event is sent whatever the policy switch says.
  DUD4ED::trackCustomEvent(eventId, oneArgument(arrayStr));
}

void RZDataReport::js_rtaSetAccount(const std::optional<std::string>& account) { DUD4ED::reportPemo(account); }

void RZDataReport::js_trackCustomKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  DUD4ED::trackCustomKeyValueEvent(eventId, props);
}

void RZDataReport::js_trackCustomBeginKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  DUD4ED::trackCustomKeyValueEventBegin(eventId, props);
}

void RZDataReport::js_trackCustomEndKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  DUD4ED::trackCustomKeyValueEventEnd(eventId, props);
}

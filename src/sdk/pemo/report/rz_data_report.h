// RZDataReport: the Pemo kit's reporting service, class methods only. Two channels:
//
// - The usage report: one fire-and-forget GET per event to "/report/report" on the report host,
//   with "strValue" (app id), "nValue" (action), "qver" (version), "elt" (seconds, timed form
//   only) and "tag" "0". Nothing is retried and the reply is never read; the request keeps itself
//   alive until its exchange ends.
// - The kit's telemetry (DUD4ED): the native entry points forward only while the policy
//   configuration's telemetry switch is on (ConfigManager::isDataReportEnable); the js_ entry
//   points, which the script package reaches, leave that decision to the telemetry's own switch.
//
// Main thread: the report runs on that thread's run loop; telemetry calls return at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

inline constexpr const char* kRZReportPath = "/report/report";
inline constexpr const char* qverDefault = "ios.SDK.1.8";

class RZDataReport {
 public:
  // Type 0 sends the report; any other type is accepted and dropped (YES).
  static bool reportData(int32_t type, const ns::Value& action, const std::optional<std::string>& appid,
                         const std::optional<std::string>& ver);
  static bool reportDataWithTime(int32_t type, const ns::Value& action, const std::optional<std::string>& appid,
                                 double timeInterval, const std::optional<std::string>& ver);
  // NO, sending nothing, unless the action is a string.
  static bool reportBonuliData(const ns::Value& action, const std::optional<std::string>& appid,
                               const std::optional<std::string>& ver);
  // The same with "elt", the seconds truncated to an integer.
  static bool reportBonuliDataWithTime(const ns::Value& action, const std::optional<std::string>& appid,
                                       double timeInterval, const std::optional<std::string>& ver);
  // A GET with exactly these parameters to the report URL.
  static void http(const ns::Dictionary& params);

  // Telemetry, gated by the policy switch.
  static void rtaStart(const std::optional<std::string>& appid);
  // Period 1440 minutes, strategy 5, channel "VOVeduror", then starts with the key "Iqc" + app id.
  static void start4VOVeduror(const std::optional<std::string>& appid);
  static void rtaSetEnable(bool enable);
  // Refreshes the policy when due, then (switch on) the event "requireApi" with the API name.
  static void rtaReportApi(const std::optional<std::string>& api);
  static void rtaSetAccount(const std::optional<std::string>& account);

  // The script's entry points: no policy switch.
  static void js_rtaStart(const std::optional<std::string>& appid);
  static void js_rtaSetEnable(bool enable);
  // Refreshes the policy when due, then the event with the one argument (none when nil).
  static void js_rtaReportApi(const std::optional<std::string>& eventId, const std::optional<std::string>& arrayStr);
  static void js_rtaSetAccount(const std::optional<std::string>& account);
  static void js_trackCustomKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static void js_trackCustomBeginKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static void js_trackCustomEndKVEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props);
  static bool js_reportData() { return true; }
  static bool js_reportDataWithTime() { return true; }
  static void js_reportError(const std::optional<std::string>& /*text*/) {}
};

// ConfigManager: the Pemo kit's policy configuration. It keeps a dictionary of settings in
// "RZSdkConfig.plist" in Documents and refreshes it from the platform's policy endpoint at most
// once per refresh period ("ConfigTimeFrequency" hours after "ConfigTimeStamp"). The kit consults
// only the telemetry switch ("DataReportEnable"); the other settings are received, stored and
// kept.
//
// One shared instance (GetInstance, made under a lock), living for the process. Everything else
// runs on the main thread, where the policy reply arrives. A settings file that exists replaces
// the defaults whole; one that does not read as a dictionary is ignored. Failed requests and
// replies that are refused change nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/request/api_base.h"
#include "src/sdk/pemo/request/api_response.h"

inline constexpr const char* kRZSdkConfigFileName = "RZSdkConfig.plist";
inline constexpr const char* kRZPolicyPath = "/pemoconnectopen/openapi/policy_conf";

class ConfigManager : public ns::Object {
  NS_DECLARE_CLASS(ConfigManager)
 public:
  static std::shared_ptr<ConfigManager> GetInstance();
  // Forgets the shared instance; the next GetInstance reads the file again.
  static void resetForTesting();

  // The settings' defaults: the switches on, never saved, a day between refreshes.
  static ns::Dictionary defaultConfig();

  // Replaces the settings with the file's dictionary, when the file holds one.
  void loadLocalConfig();
  // Stamps "ConfigTimeStamp" with the time now and writes the settings atomically.
  void saveLocalConfig();
  // Requests the policy when the refresh period has passed since the last save.
  void updateConfig();
  // Sends the policy request; always YES.
  bool requestConfig();
  // Takes the settings a successful reply carries, saves them when it carried any, and passes
  // the telemetry switch on.
  void requestConfigResponse(const std::shared_ptr<APIResponse>& response);
  bool isDataReportEnable() const;

  const ns::Dictionary& config() const { return config_; }
  void setConfig(ns::Dictionary config) { config_ = std::move(config); }
  const std::optional<std::string>& appid() const { return appid_; }
  void setAppid(std::optional<std::string> appid) { appid_ = std::move(appid); }
  const std::string& iosver() const { return iosver_; }
  const std::string& path() const { return path_; }
  const std::shared_ptr<APIBase>& apiRequest() const { return apiRequest_; }

  // Use GetInstance; the constructor sets the defaults and reads the file.
  ConfigManager();

 private:
  ns::Dictionary config_;
  std::optional<std::string> appid_;
  std::string iosver_;
  std::string path_;
  std::shared_ptr<APIBase> apiRequest_;
};

// PemoApiDatastore: what the Pemo share API keeps for the whole process (the registration texts)
// and its store on the share pasteboards (pemo_pasteboard.h): the registry of applications, the
// ad items, the message and the large data of a share. The script bridge reads the application
// name from it. One shared instance, made on first use. Main thread only.
//
// Setters answer 0 when done and -1 when no pasteboard could be had; reads answer none when
// nothing (readable) is stored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_coder.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class PemoApiDatastore : public ns::Object {
  NS_DECLARE_CLASS(PemoApiDatastore)
 public:
  // The application the Pemo application must be able to open for large data to go through the
  // general pasteboard.
  static constexpr const char* kGeneralPasteboardProbe = "mpemoopensdkapiV2://";

  static std::shared_ptr<PemoApiDatastore> instance();
  static void resetForTesting();

  // Replaces the entry of the same bundle identifier, or appends; -1 without a record.
  int32_t registerWithMetadata(const std::shared_ptr<PemoPluginMetadata>& metadata);
  int32_t setAdItemArray(const ns::Array& items);
  std::optional<ns::Array> getAdItemArray();
  // nullptr clears.
  int32_t setApiMessage(const std::shared_ptr<PemoApiMessage>& message);
  std::shared_ptr<PemoApiMessage> getApiMessage();
  void clearApiMessage();
  // nil clears; otherwise onto the general pasteboard when the Pemo application takes it from
  // there (isPemoSupportApiGeneralPastboard), else onto the named one.
  int32_t setApiLargeData(const ns::Value& largeData);
  ns::Value getApiLargeData();
  ns::Value getApiLargeDataByGeneralPastboard();
  void clearApiLargeData();
  static bool isPemoSupportApiGeneralPastboard();

  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> appId) { appId_ = std::move(appId); }
  const std::optional<std::string>& openId() const { return openId_; }
  void setOpenId(std::optional<std::string> openId) { openId_ = std::move(openId); }
  // nil until set.
  const std::optional<std::string>& appName() const { return appName_; }
  void setAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> appId_;
  std::optional<std::string> openId_;
  std::optional<std::string> appName_;
};

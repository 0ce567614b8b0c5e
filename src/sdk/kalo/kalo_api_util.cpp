/*
 * Implements KaloApiUtil's device probes, property-list conversion and URL building. The system
 * version and the screen class are cached in function-local statics. Each is read on first use and
 * kept until resetForTesting returns it to its unread marker. Every URL helper turns a nil id into
 * nullopt or false. The scheme checks and launches all build their prefix through getAppUrl or
 * getKaloUrl, so the text tested and the text opened always match. getSDKVersion prefers Kalo's
 * pasteboard content and falls back to the scheme probe.
 */
#include "src/sdk/kalo/kalo_api_util.h"

#include <cstdlib>
#include <string>

#include "platform/foundation/property_list.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"

namespace {
// The version is asked for only while the cached number is below this, that is, not yet read
// (a device whose text holds no number is asked again, which is harmless).
constexpr double kVersionUnread = 0.1;
// The test is strictly above 6.9. "6.1.3" parses to 6.1, which gives false, and "7.0" gives true.
constexpr double kLastVersionBefore7 = 6.9;
constexpr const char* kApiScheme = "kalo://";
constexpr const char* kSDKInformationPasteboard = "kalo_sdk_infomation";

// 0 marks the version as unread.
double& cachedSystemVersion() {
  static double version = 0;
  return version;
}

// -1 until asked, then 1 or 2.
int& cachedScreenClass() {
  static int screenClass = -1;
  return screenClass;
}
}  // namespace

bool KaloApiUtil::isiOS7plus() {
  double& version = cachedSystemVersion();
  if (version < kVersionUnread) {
    const std::string text = ui::Device::currentDevice()->systemVersion();
    version = std::strtod(text.c_str(), nullptr);
  }
  return version > kLastVersionBefore7;
}

bool KaloApiUtil::is2xScreen() {
  int& screenClass = cachedScreenClass();
  // The comparison is exact, so a scale of 3.0 is cached as 1 and answers false.
  if (screenClass < 0) screenClass = ui::Screen::mainScreen()->scale() == 2.0 ? 2 : 1;
  return screenClass == 2;
}

ns::Value KaloApiUtil::propertyListFromData(const std::optional<ns::Data>& data) {
  if (!data) return {};
  return ns::PropertyListSerialization::propertyListWithData(*data);
}

std::optional<ns::Data> KaloApiUtil::dataFromPropertyList(const ns::Value& propertyList) {
  // Nil never reaches the serializer.
  if (propertyList.isNil()) return std::nullopt;
  return ns::PropertyListSerialization::dataWithPropertyList(propertyList, ns::PropertyListFormat::Binary);
}

std::optional<std::string> KaloApiUtil::getKaloUrl(const std::optional<std::string>& appID) {
  if (!appID) return std::nullopt;
  return "kaloapp://app/" + *appID + "/";
}

std::optional<std::string> KaloApiUtil::getKaloUrl(const std::optional<std::string>& appID, const std::string& extra) {
  auto base = getKaloUrl(appID);
  if (!base || extra.empty()) return base;
  return *base + extra;
}

std::optional<std::string> KaloApiUtil::getAppUrl(const std::optional<std::string>& appID) {
  if (!appID) return std::nullopt;
  return *appID + "://";
}

std::optional<std::string> KaloApiUtil::getAppUrlWithPlatformId(const std::optional<std::string>& appID) {
  auto url = getAppUrl(appID);
  if (!url) return std::nullopt;
  return *url + "platformId=kalo";
}

bool KaloApiUtil::isAppOpenUrl(const std::string& url, const std::optional<std::string>& appID) {
  auto prefix = getAppUrl(appID);
  return prefix && url.rfind(*prefix, 0) == 0;
}

bool KaloApiUtil::isAppInstalled(const std::optional<std::string>& appID) {
  auto url = getAppUrl(appID);
  return url && ui::Application::sharedApplication()->canOpenURL(*url);
}

bool KaloApiUtil::launchApp(const std::optional<std::string>& appID) {
  auto url = getAppUrl(appID);
  return url && ui::Application::sharedApplication()->openURL(*url);
}

bool KaloApiUtil::isKLAppSupportApi() { return ui::Application::sharedApplication()->canOpenURL(kApiScheme); }

std::string KaloApiUtil::getSDKVersion() {
  if (auto board = ui::Pasteboard::pasteboardWithName(kSDKInformationPasteboard, false)) {
    const ns::Value information = propertyListFromData(board->dataForPasteboardType("content"));
    // Only a string "version" is taken. A missing or non-string value, or content that does not
    // decode, falls through to the scheme probe.
    if (const ns::Value& version = information["version"]; version.isString()) return version.stringValue();
  }
  return isKLAppSupportApi() ? "1.0" : "";
}

void KaloApiUtil::resetForTesting() {
  // Restores the same markers the probes test, 0 and -1.
  cachedSystemVersion() = 0;
  cachedScreenClass() = -1;
}

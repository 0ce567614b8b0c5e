/*
 * Implements the push kit's helpers. Service hosts are resolved on every call from a test setting,
 * the environment or a built-in name. Settings are read from and written to property lists in
 * Documents under one process-wide lock, and the bundle configuration is looked up by key. Local
 * wall-clock seconds come through ICU's default time zone, and first launches are tracked per
 * application version in the user defaults. Values convert leniently to text and integers. The
 * hosts and the settings files each have their own mutex, so a host lookup never waits on file
 * input or output.
 */
#include "src/sdk/push/cpush_utility.h"

#include <unicode/timezone.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/digest.h"
#include "src/transport/reachability.h"
#include "src/util/grv_string.h"

namespace cpush {

namespace {

constexpr const char* kDefaultRestBase = "https://channel.push.invalid";
constexpr const char* kDefaultStatisticsHost = "stats.push.invalid";
constexpr const char* kVersionOldKey = "cpush_app_version_old";
constexpr const char* kEverLaunchedKey = "cpush_everLaunched";
constexpr const char* kStatsSwitchKey = "stats_switch";

// Test overrides of the two hosts, where an empty optional means fall back to the environment; the
// mutex keeps setters and readers on different threads from racing.
struct Hosts {
  std::mutex mutex;
  std::optional<std::string> rest;
  std::optional<std::string> statistics;
};

Hosts& hosts() {
  static Hosts instance;
  return instance;
}

// The order is an explicit setting, then a non-empty environment variable, then the fallback. An
// environment variable set to "" counts as unset and gives the fallback.
std::string hostSetting(const std::optional<std::string>& set, const char* environment, const char* fallback) {
  if (set) return *set;
  if (const char* value = std::getenv(environment); value && *value) return value;
  return fallback;
}

// Serializes every read and write of the Documents property lists, so the read-modify-write in
// setPlist cannot interleave with another one and drop its key.
std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string documentsPlist(const std::string& name) { return ns::paths::documents() + "/" + name + ".plist"; }

}  // namespace

std::string ServiceHosts::restBase() {
  std::lock_guard lock(hosts().mutex);
  return hostSetting(hosts().rest, "QM_CPUSH_HOST", kDefaultRestBase);
}

std::string ServiceHosts::statisticsHost() {
  std::lock_guard lock(hosts().mutex);
  return hostSetting(hosts().statistics, "QM_CPUSH_STATS_HOST", kDefaultStatisticsHost);
}

void ServiceHosts::setRestBaseForTesting(std::optional<std::string> base) {
  std::lock_guard lock(hosts().mutex);
  hosts().rest = std::move(base);
}

void ServiceHosts::setStatisticsHostForTesting(std::optional<std::string> host) {
  std::lock_guard lock(hosts().mutex);
  hosts().statistics = std::move(host);
}

bool CPushUtility::isEmptyString(const ns::Value& text) {
  const std::string* string = text.asString();
  return !string || string->empty();
}

bool CPushUtility::isDebugMode() { return getBundlePlist(kBundleConfigName, "DEBUG").boolValue(); }

int CPushUtility::getProductionMode() {
  return getBundlePlist(kBundleConfigName, "PRODUCTION_MODE").boolValue() ? 2 : 1;
}

std::string CPushUtility::md5(std::string_view text) { return ns::hexString(sec::md5(text)); }

ns::Value CPushUtility::getBundlePlist(const std::string& name, const std::string& key) {
  ns::Value list = ns::Bundle::mainBundle()->propertyListForResource(name);
  return list[key];
}

ns::Value CPushUtility::getPlist(const std::string& name, const std::string& key) {
  std::lock_guard lock(settingsMutex());
  ns::Value list = ns::propertyListWithContentsOfFile(documentsPlist(name));
  return list[key];
}

bool CPushUtility::setPlist(const std::string& name, const std::string& key, const ns::Value& value) {
  std::lock_guard lock(settingsMutex());
  const std::string path = documentsPlist(name);
  ns::Value list = ns::propertyListWithContentsOfFile(path);
  ns::Dictionary* dict = list.asDictionary();
  // A missing file, or one whose root is not a dictionary, leaves nothing to update, so nothing is
  // written and the call returns false.
  if (!dict) return false;
  dict->set(key, value.isNil() ? ns::Value("") : value);
  return ns::writePropertyListToFile(list, path);
}

bool CPushUtility::copyPlistToDocuments(const std::string& name) {
  auto source = ns::Bundle::mainBundle()->pathForResource(name, "plist");
  if (!source) return false;
  std::error_code ec;
  std::filesystem::create_directories(ns::paths::documents(), ec);
  // The copy always lands on the settings file and replaces one already there. Errors go to ec
  // instead of throwing, so a failed copy returns false.
  return std::filesystem::copy_file(*source, documentsPlist(kSettingsName),
                                    std::filesystem::copy_options::overwrite_existing, ec);
}

int32_t CPushUtility::getCurrentSenconds() {
  const double now = ns::Clock::nowSeconds();
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes milliseconds and returns the raw and daylight offsets in milliseconds. For example,
  // a zone at GMT+8 outside daylight time gives raw 28800000 and dst 0, so the offset is 28800 s
  // and now 1000.7 becomes 29800. A failed lookup adds no offset.
  zone->getOffset(now * 1000.0, false, raw, dst, status);
  const double offset = U_SUCCESS(status) ? (raw + dst) / 1000.0 : 0;
  return static_cast<int32_t>(static_cast<int64_t>(now + offset));
}

bool CPushUtility::isFirstLaunch() {
  auto defaults = ns::UserDefaults::standardUserDefaults();
  const ns::Value current = ns::Bundle::mainBundle()->objectForInfoDictionaryKey(ns::kCFBundleVersionKey);
  const ns::Value old = defaults->objectForKey(kVersionOldKey);
  auto text = [](const ns::Value& v) { return v.isString() ? v.stringValue() : std::string("(null)"); };
  ns::logf("cur ver: %s, old ver: %s", text(current).c_str(), text(old).c_str());
  // A different CFBundleVersion, or none stored yet, clears the launched flag and stores the new
  // version, so the next check reports one first launch for that version.
  if (!(current == old)) {
    defaults->setBool(false, kEverLaunchedKey);
    defaults->setObject(current, kVersionOldKey);
  }
  if (defaults->boolForKey(kEverLaunchedKey)) return false;
  // The flag is set before returning YES, so later calls for the same version answer NO.
  defaults->setBool(true, kEverLaunchedKey);
  defaults->synchronize();
  return true;
}

void CPushUtility::enableStats() { setCPushConfig(kStatsSwitchKey, "YES"); }

void CPushUtility::disableStats() { setCPushConfig(kStatsSwitchKey, "NO"); }

// Only the exact text "YES" enables statistics; a missing settings file, a missing key or any
// other value reads as off.
bool CPushUtility::isEnableStats() { return settingText(kStatsSwitchKey) == "YES"; }

bool CPushUtility::isWIFIEnabled() {
  return Reachability::reachabilityForLocalWiFi()->currentReachabilityStatus() != NotReachable;
}

bool CPushUtility::is3GEnabled() {
  return Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() != NotReachable;
}

ns::Value getCPushConfig(const std::string& key) { return CPushUtility::getPlist(kSettingsName, key); }

bool setCPushConfig(const std::string& key, const ns::Value& value) {
  return CPushUtility::setPlist(kSettingsName, key, value);
}

std::string settingText(const std::string& key) {
  const ns::Value value = getCPushConfig(key);
  return value.isString() ? value.stringValue() : std::string();
}

std::optional<std::string> textValue(const ns::Value& value) {
  if (const std::string* text = value.asString()) return *text;
  if (const int64_t* number = value.asInt()) return std::to_string(*number);
  if (const uint64_t* number = value.asUInt()) return std::to_string(*number);
  return std::nullopt;
}

std::optional<int64_t> integerValue(const ns::Value& value) {
  if (value.isInteger() || value.isDouble()) return value.int64Value();
  const std::string* text = value.asString();
  if (!text || text->empty()) return std::nullopt;
  // errno is reset first because strtoll sets it only on failure, and a stale value would reject a
  // valid number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text->c_str(), &end, 10);
  // strtoll must consume the whole text without reporting overflow. "42" gives 42, while "42x", "
  // " and "99999999999999999999" give nullopt.
  if (errno != 0 || end != text->c_str() + text->size()) return std::nullopt;
  return parsed;
}

void debugLogf(const char* format, ...) {
  if (!CPushUtility::isDebugMode()) return;
  va_list args;
  va_start(args, format);
  char buffer[4096];
  // vsnprintf truncates lines longer than 4095 characters and always terminates the buffer.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  ns::log(buffer);
}

std::string formValue(std::string_view text) { return GRVString::stringByURLEncode(text); }

}  // namespace cpush

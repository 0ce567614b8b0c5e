/*
 * Keeps the push statistics. Each recorded action joins an in-memory list and is appended to a
 * property-list log in Documents, and each record starts an upload of the whole list on a global
 * queue. The upload puts device, network, channel and application facts together with the actions
 * into JSON. It then gzips that, replaces the gzip magic, Base64- and form-encodes it, posts it,
 * and applies the reply on the main queue. Success drops exactly the sent actions, the stats-off
 * code empties everything, and other codes keep all for the next upload.
 */
#include "src/sdk/push/cpush_statistics_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "platform/device/carrier.h"
#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_defaults.h"
#include "src/json/json_serializer.h"
#include "src/sdk/freeudid/free_udid.h"
#include "src/sdk/push/base64.h"
#include "src/sdk/push/cpush_statistics_poster.h"
#include "src/sdk/push/cpush_utility.h"
#include "src/sdk/push/gzip_compressor.h"

namespace cpush {

namespace {

// Guards only the shared slot; each instance's list and log use its own mutex_.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CPushStatisticsManager>& sharedStatisticsSlot() {
  static std::shared_ptr<CPushStatisticsManager> instance;
  return instance;
}

// Counts uploads started but not yet applied on the main queue.
std::atomic<size_t> uploadsInFlight{0};

std::string logPath() { return ns::paths::documents() + "/" + CPushStatisticsManager::kLogFileName; }

// Parses a leading decimal number and gives 0 when there are no digits, so "460" gives 460 and ""
// gives 0.
int64_t codeNumber(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : value;
}

// Copies only string values, so a missing or non-text setting leaves the key out.
void putText(ns::Dictionary& dict, const char* key, const ns::Value& value) {
  if (value.isString()) dict.set(key, value);
}

// The body's stream starts with these instead of the gzip magic 0x1F 0x8B, so its Base64 text
// begins "dXsI".
constexpr uint8_t kAlteredMagic[2] = {0x75, 0x7B};

}  // namespace

std::shared_ptr<CPushStatisticsManager> CPushStatisticsManager::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  // Creating the manager loads the log file in the constructor, so actions from an earlier process
  // go out with the next upload.
  if (!sharedStatisticsSlot()) sharedStatisticsSlot() = std::make_shared<CPushStatisticsManager>();
  return sharedStatisticsSlot();
}

void CPushStatisticsManager::resetForTesting() {
  std::lock_guard lock(sharedMutex());
  sharedStatisticsSlot().reset();
}

size_t CPushStatisticsManager::uploadsInFlightForTesting() { return uploadsInFlight.load(); }

void CPushStatisticsManager::addAction(const std::shared_ptr<Behavior>& action) { sharedInstance()->record(action); }

CPushStatisticsManager::CPushStatisticsManager() {
  // A missing or non-array log gives an empty list; entries that are not dictionaries are skipped.
  if (std::optional<ns::Array> records = readCPLogData()) {
    for (const ns::Value& record : *records) {
      if (const ns::Dictionary* dict = record.asDictionary()) actions_.push_back(Behavior::fromCache(*dict));
    }
  }
}

std::vector<std::shared_ptr<Behavior>> CPushStatisticsManager::actions() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so an upload can work on it without holding the lock.
  return actions_;
}

void CPushStatisticsManager::record(const std::shared_ptr<Behavior>& action) {
  if (!action) return;
  // With statistics off, nothing is kept and no upload starts.
  if (!CPushUtility::isEnableStats()) {
    debugLogf("addAction, stats disabled");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    actions_.push_back(action);
    std::error_code ec;
    // Without a Documents directory, the action stays in memory only.
    if (!std::filesystem::is_directory(ns::paths::documents(), ec)) {
      debugLogf("Documents directory not found!");
    } else {
      // The log is read back and rewritten whole on each record, so it holds every action not yet
      // confirmed.
      ns::Array records = readCPLogData().value_or(ns::Array{});
      records.push_back(action->toDictionary());
      writeCPLogData(records);
    }
  }
  // Called outside the lock; every recorded action starts its own upload.
  checkStatSend();
}

void CPushStatisticsManager::checkStatSend() {
  std::shared_ptr<CPushStatisticsManager> self;
  {
    std::lock_guard lock(sharedMutex());
    self = sharedStatisticsSlot();
  }
  if (self.get() != this) return;  // only the shared manager uploads
  ++uploadsInFlight;
  // The tasks hold a shared_ptr to the manager, so it outlives a reset until the reply has been
  // applied.
  ns::dispatch::globalQueue()->async([self] {
    const std::vector<std::shared_ptr<Behavior>> sent = self->actions();
    const CPushStatisticsResponse response = CPushStatisticsPoster().sendLogData(self->generateEneryptData(sent));
    ns::dispatch::mainQueue()->async([self, sent, code = response.errorCode] {
      self->applyResponse(code, sent);
      --uploadsInFlight;
    });
  });
}

void CPushStatisticsManager::applyResponse(int code, const std::vector<std::shared_ptr<Behavior>>& sent) {
  // The service's stats-off code disables statistics and discards both the list and the log.
  if (code == kStatisticsOffCode) {
    CPushUtility::disableStats();
    std::lock_guard lock(mutex_);
    actions_.clear();
    clearCPLogData();
    return;
  }
  // Any other nonzero code keeps all actions for the next upload.
  if (code != 0) return;
  // Actions recorded while this upload was on its way were not in it: they stay for the next.
  std::unordered_set<const Behavior*> uploaded;
  // Matched by object identity, so two actions with equal fields stay distinct.
  for (const auto& action : sent) uploaded.insert(action.get());
  std::lock_guard lock(mutex_);
  std::erase_if(actions_, [&](const auto& action) { return uploaded.contains(action.get()); });
  // Rewrites the log from the remaining list, so log and list stay equal.
  writeActionsLocked();
}

void CPushStatisticsManager::writeActionsLocked() const {
  ns::Array records;
  for (const auto& action : actions_) records.push_back(action->toDictionary());
  writeCPLogData(records);
}

std::optional<ns::Array> CPushStatisticsManager::readCPLogData() const {
  ns::Value list = ns::propertyListWithContentsOfFile(logPath());
  if (const ns::Array* records = list.asArray()) return *records;
  return std::nullopt;
}

bool CPushStatisticsManager::writeCPLogData(const ns::Array& records) const {
  return ns::writePropertyListToFile(records, logPath());
}

void CPushStatisticsManager::clearCPLogData() const { writeCPLogData({}); }

std::optional<std::string> CPushStatisticsManager::generateWholeJsonData(
    const std::vector<std::shared_ptr<Behavior>>& actions) const {
  // os_name is fixed to "ios"; the model comes from the machine-name table in platformString.
  ns::Dictionary device{{"os_name", "ios"}, {"model", platformString()}, {"cp_cuid", FreeUDID::value()}};

  ns::Dictionary network;
  // Wi-Fi wins when both are up; with neither, access_type is left out.
  if (CPushUtility::isWIFIEnabled()) {
    network.set("access_type", "wifi");
  } else if (CPushUtility::is3GEnabled()) {
    network.set("access_type", "3gnet");
  }
  const NetworkInfoData carrier = getCellularProviderName();
  if (carrier.hasCarrier) network.set("detail", carrier.providerName);
  // Country and network codes go out as numbers, 0 when absent or not numeric.
  network.set("mcc", codeNumber(carrier.mcc));
  network.set("mnc", codeNumber(carrier.mnc));
  network.set("user_ip", getIPAddress());

  ns::Dictionary channel;
  putText(channel, "channel_id", getCPushConfig("channel_id"));
  channel.set("push_running_version", "3");

  ns::Array records;
  for (const auto& action : actions) records.push_back(action->toDictionary());
  auto bundle = ns::Bundle::mainBundle();
  ns::Dictionary application{{"push_action", records}};
  putText(application, "app_vername", bundle->objectForInfoDictionaryKey(ns::kCFBundleShortVersionStringKey));
  putText(application, "app_package_name", bundle->objectForInfoDictionaryKey(ns::kCFBundleIdentifierKey));
  putText(application, "app_name", bundle->objectForInfoDictionaryKey(ns::kCFBundleDisplayNameKey));
  application.set("app_push_version", "3");
  putText(application, "user_id", getCPushConfig("user_id"));
  putText(application, "app_apppid", getCPushConfig("app_id"));
  putText(application, "app_cfrom", CPushUtility::getBundlePlist(kBundleConfigName, "CPUSH_CHANNEL"));

  // application_info is a one-element array holding this app's record.
  ns::Dictionary document{
      {"version", "1.0"},
      {"common", ns::Dictionary{{"user_device", device}, {"user_network", network}, {"push_channel", channel}}},
      {"application_info", ns::Array{application}},
  };
  std::optional<ns::Data> json = JSONCodecSerializing::JSONData(document);
  if (!json) return std::nullopt;
  return ns::stringFromData(*json);
}

std::optional<ns::Data> CPushStatisticsManager::generateZipData(
    const std::vector<std::shared_ptr<Behavior>>& actions) const {
  std::optional<std::string> json = generateWholeJsonData(actions);
  if (!json) return std::nullopt;
  return GzipCompressor::compressData(ns::dataFromString(*json));
}

std::optional<ns::Data> CPushStatisticsManager::generateEneryptData(
    const std::vector<std::shared_ptr<Behavior>>& actions) const {
  std::optional<ns::Data> stream = generateZipData(actions);
  // The stream must start with the gzip magic; anything else, including a failed or too-short
  // compression, gives nullopt and no body.
  if (!stream || stream->size() < 2 || (*stream)[0] != 0x1F || (*stream)[1] != 0x8B) return std::nullopt;
  (*stream)[0] = kAlteredMagic[0];
  (*stream)[1] = kAlteredMagic[1];
  std::optional<std::string> text = Base64::stringByEncodingData(*stream);
  if (!text) return std::nullopt;
  return ns::dataFromString("stats=" + encodeURL(*text) + "&os=ios" + "&pbVer=1.0");
}

std::string CPushStatisticsManager::encodeURL(const std::string& text) {
  // Escapes every listed character, which includes the form separators "&" and "=" and the Base64
  // characters "+" and "/", so the text survives form decoding.
  return ns::addingPercentEscapes(text, ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`");
}

NetworkInfoData CPushStatisticsManager::getCellularProviderName() {
  NetworkInfoData info;
  // Without a cellular provider, hasCarrier stays false and the name and codes keep their
  // defaults.
  if (std::optional<dev::Carrier> carrier = dev::TelephonyNetworkInfo().subscriberCellularProvider()) {
    info.hasCarrier = true;
    info.providerName = carrier->carrierName;
    info.mcc = carrier->mobileCountryCode;
    info.mnc = carrier->mobileNetworkCode;
  }
  return info;
}

std::string CPushStatisticsManager::getIPAddress() {
  std::string wifi, cellular;
  for (const dev::InterfaceAddress& entry : dev::NetworkInterfaces::addresses()) {
    if (entry.family != dev::AddressFamily::IPv4) continue;
    // A later address on the same interface overwrites an earlier one.
    if (entry.name == "en0") wifi = entry.address;
    if (entry.name == "pdp_ip0") cellular = entry.address;
  }
  if (!wifi.empty()) return wifi;
  if (!cellular.empty()) return cellular;
  return "0.0.0.0";
}

std::string CPushStatisticsManager::getDeviceAndOSInfo() { return dev::DeviceFacts::shared().machine(); }

std::string CPushStatisticsManager::platformString() {
  const std::string machine = getDeviceAndOSInfo();
  auto begins = [&](std::string_view prefix) { return machine.rfind(prefix, 0) == 0; };
  struct Row {
    const char* prefix;
    const char* model;
  };
  static constexpr Row kExact[] = {{"iFPGA", "iFPGA"}, {"iPhone1,1", "iPhone 1G"}, {"iPhone1,2", "iPhone 3G"}};
  static constexpr Row kPrefixed[] = {
      {"iPhone2", "iPhone 3GS"},    {"iPhone3", "iPhone 4"},          {"iPhone4", "iPhone 4S"},
      {"iPhone5", "iPhone 5"},      {"iPod1", "iPod touch 1G"},       {"iPod2", "iPod touch 2G"},
      {"iPod3", "iPod touch 3G"},   {"iPod4", "iPod touch 4G"},       {"iPad1", "iPad 1G"},
      {"iPad2", "iPad 2G"},         {"iPad3", "iPad 3G"},             {"iPad4", "iPad 4G"},
      {"AppleTV2", "Apple TV 2G"},  {"AppleTV3", "Apple TV 3G"},      {"iPhone", "Unknown iPhone"},
      {"iPod", "Unknown iPod"},     {"iPad", "Unknown iPad"},         {"AppleTV", "Unknown Apple TV"},
  };
  // Exact names go first, because "iPhone1,1" and "iPhone1,2" would otherwise fall to the generic
  // "iPhone" row.
  for (const Row& row : kExact) {
    if (machine == row.prefix) return row.model;
  }
  // The first match wins, so the specific prefixes precede the generic ones: "iPhone3,1" gives
  // "iPhone 4" and "iPhone9,1" gives "Unknown iPhone".
  for (const Row& row : kPrefixed) {
    if (begins(row.prefix)) return row.model;
  }
  return "Unknown iOS device";
}

bool CPushStatisticsManager::checkFirstTimeUpload() {
  auto defaults = ns::UserDefaults::standardUserDefaults();
  constexpr const char* kKey = "push_statictics_first_trigger";
  // True only while the standard defaults hold no marker; the marker is then stored, so later
  // calls return false.
  if (!defaults->objectForKey(kKey).isNil()) return false;
  defaults->setObject("trigger", kKey);
  defaults->synchronize();
  return true;
}

}  // namespace cpush

/*
 * Keeps the collector's two online configurations in memory and applies them. initSingleton
 * publishes one holder and feeds it every stored configuration through the store's loadConfig
 * callback. setConfig applies one configuration: type 1 may change the report strategy or turn
 * recording off, and type 2 replaces the application properties. updateOnlineConfig splits a
 * collector reply by type. updateConfig keeps only versions newer than the held one and stores
 * each accepted one, while encode echoes the held versions back without content.
 */
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"

#include "src/json/json_decoder.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"

namespace {

constexpr uint32_t kSDKConfig = 1;
constexpr uint32_t kAppConfig = 2;
constexpr const char* kLowestHibernateVersion = "0.5.5";

std::mutex holderMutex;
std::shared_ptr<DUD4EDDataConfigHolder> sharedHolder;

}  // namespace

void DUD4EDDataConfigHolder::initSingleton(const std::function<void()>& completion) {
  std::shared_ptr<DUD4EDDataConfigHolder> holder;
  {
    std::lock_guard lock(holderMutex);
    // When a holder exists, the call returns without running completion.
    if (sharedHolder) return;
    // The holder is published before the stored configurations load, so getInstance can return it
    // while it is still empty.
    sharedHolder = holder = std::make_shared<DUD4EDDataConfigHolder>();
  }
  DUD4EDStore::getInstance().loadConfig([&](const DUD4EDDataConfig& config) { holder->setConfig(config); });
  if (completion) completion();
}

std::shared_ptr<DUD4EDDataConfigHolder> DUD4EDDataConfigHolder::getInstance() {
  std::lock_guard lock(holderMutex);
  return sharedHolder;
}

void DUD4EDDataConfigHolder::resetForTesting() {
  std::lock_guard lock(holderMutex);
  sharedHolder.reset();
}

ns::Value DUD4EDDataConfigHolder::getAppProperty(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return appProperties_.get(key);
}

void DUD4EDDataConfigHolder::setConfig(const DUD4EDDataConfig& config) {
  // If the content does not parse to a dictionary, neither the type nor the version is kept.
  const ns::Value parsed = JSONCodecDeserializing::objectFromJSONString(config.content);
  const ns::Dictionary* content = parsed.asDictionary();
  if (!content) return;
  const auto settings = DUD4EDConfig::getInstance();
  std::lock_guard lock(mutex_);
  if (config.type == kSDKConfig) {
    sdkCfg_ = config;
    const ns::Value strategy = content->get("rs");
    // Only a number of 1 or more that is not a boolean replaces the strategy.
    if (strategy.isNumber() && !strategy.isBool() && strategy.int64Value() >= 1) {
      settings->setReportStrategy(static_cast<int32_t>(strategy.int64Value()));
    }
    const ns::Value hibernate = content->get("__HIBERNATE__");
    if (!hibernate.isNil()) {
      const std::string version = hibernate.isString() ? hibernate.stringValue() : hibernate.description();
      // Any value that compareNumeric ranks at or above "0.5.4"'s successor "0.5.5" turns
      // recording off; it is never turned back on here.
      if (DUD4EDHelper::compareNumeric(version, kLowestHibernateVersion) >= 0) settings->setStatEnable(false);
    }
  } else if (config.type == kAppConfig) {
    appCfg_ = config;
    // The whole property dictionary is replaced, not merged.
    appProperties_ = *content;
  }
}

void DUD4EDDataConfigHolder::encode(ns::Dictionary& dictionary) const {
  ns::Dictionary cfg;
  for (uint32_t type : {kSDKConfig, kAppConfig}) {
    ns::Dictionary entry;
    if (auto config = getConfig(type)) config->encodeWithNoContent(&entry);
    cfg.set(std::to_string(type), std::move(entry));
  }
  dictionary.set("cfg", std::move(cfg));
}

std::optional<DUD4EDDataConfig> DUD4EDDataConfigHolder::getConfig(uint32_t type) const {
  std::lock_guard lock(mutex_);
  if (type == kSDKConfig) return sdkCfg_;
  if (type == kAppConfig) return appCfg_;
  return std::nullopt;
}

void DUD4EDDataConfigHolder::updateConfig(const ns::Dictionary& dictionary, uint32_t type) {
  DUD4EDDataConfig config;
  if (!config.decode(dictionary)) return;
  config.type = type;
  const auto held = getConfig(type);
  // Example: with version 3 held, 3 is ignored and 4 is applied; with nothing held, versions must
  // exceed 0.
  if ((held ? held->version : 0) >= config.version) return;
  setConfig(config);
  DUD4EDStore::getInstance().storeConfig(config);
}

void DUD4EDDataConfigHolder::updateOnlineConfig(const ns::Dictionary& reply) {
  const ns::Value cfg = reply.get("cfg");
  const ns::Dictionary* parts = cfg.asDictionary();
  if (!parts) return;
  for (uint32_t type : {kSDKConfig, kAppConfig}) {
    const ns::Value part = parts->get(std::to_string(type));
    // A missing or non-dictionary part leaves that type unchanged.
    if (const ns::Dictionary* dictionary = part.asDictionary()) updateConfig(*dictionary, type);
  }
}

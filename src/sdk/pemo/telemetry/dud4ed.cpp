#include "src/sdk/pemo/telemetry/dud4ed.h"

#include <utility>

namespace {

std::mutex sharedMutex;
std::shared_ptr<DUD4EDConfig> sharedConfig;
std::shared_ptr<DUD4EDEngine> sharedEngine;

// The engine when recording is on, else nullptr.
std::shared_ptr<DUD4EDEngine> recordingEngine() {
  if (!DUD4EDConfig::getInstance()->statEnable()) return nullptr;
  return DUD4ED::engine();
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::shared_ptr<DUD4EDConfig> DUD4EDConfig::getInstance() {
  std::lock_guard lock(sharedMutex);
  if (!sharedConfig) sharedConfig = std::make_shared<DUD4EDConfig>();
  return sharedConfig;
}

void DUD4EDConfig::resetForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedConfig.reset();
}

void DUD4ED::setEngine(std::shared_ptr<DUD4EDEngine> engine) {
  std::lock_guard lock(sharedMutex);
  sharedEngine = std::move(engine);
}

std::shared_ptr<DUD4EDEngine> DUD4ED::engine() {
  std::lock_guard lock(sharedMutex);
  return sharedEngine;
}

void DUD4ED::startWithAppkey(const std::optional<std::string>& appkey) {
  if (!DUD4EDConfig::getInstance()->statEnable() || !hasText(appkey)) return;
  DUD4EDConfig::getInstance()->setAppkey(appkey);
  if (auto engine = DUD4ED::engine()) engine->start(*appkey);
}

void DUD4ED::trackCustomEvent(const std::optional<std::string>& eventId, const std::vector<std::string>& args) {
  if (!eventId) return;
  if (auto engine = recordingEngine()) engine->trackCustomEvent(*eventId, args);
}

void DUD4ED::reportPemo(const std::optional<std::string>& account) {
  if (!DUD4EDConfig::getInstance()->statEnable()) return;
  DUD4EDConfig::getInstance()->setPemo(account);
  if (auto engine = DUD4ED::engine()) engine->reportPemo(account);
}

void DUD4ED::trackCustomKeyValueEvent(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  if (!hasText(eventId)) return;
  if (auto engine = recordingEngine()) engine->trackCustomKeyValueEvent(*eventId, props);
}

void DUD4ED::trackCustomKeyValueEventBegin(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  if (!hasText(eventId)) return;
  if (auto engine = recordingEngine()) engine->trackCustomKeyValueEventBegin(*eventId, props);
}

void DUD4ED::trackCustomKeyValueEventEnd(const std::optional<std::string>& eventId, const ns::Dictionary& props) {
  if (!hasText(eventId)) return;
  if (auto engine = recordingEngine()) engine->trackCustomKeyValueEventEnd(*eventId, props);
}

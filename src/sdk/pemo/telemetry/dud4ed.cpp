/*
 * Implements the shared telemetry settings and the static DUD4ED facade. Each entry point reads
 * the master switch and checks its argument, then forwards to the engine returned by
 * DUD4ED::engine, which is the single DUD4EDAgent. The settings object is made lazily under
 * sharedMutex, and resetForTesting drops it so the next getInstance builds one with the defaults.
 * Custom properties come from the online configuration holder, which exists only once the agent
 * has set it up.
 */
#include "src/sdk/pemo/telemetry/dud4ed.h"

#include <utility>

#include "src/sdk/pemo/telemetry/dud4ed_agent.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"

namespace {

// Guards sharedConfig only; each settings object has its own lock for its fields.
std::mutex sharedMutex;
std::shared_ptr<DUD4EDConfig> sharedConfig;

// The engine when recording is on, else nullptr.
std::shared_ptr<DUD4EDEngine> recordingEngine() {
  // The switch is read on every call, so once online configuration turns recording off, the next
  // call does nothing.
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

std::shared_ptr<DUD4EDEngine> DUD4ED::engine() { return DUD4EDAgent::getInstance(); }

ns::Value DUD4EDConfig::getCustomProperty(const std::string& key, ns::Value fallback) const {
  auto holder = DUD4EDDataConfigHolder::getInstance();
  // Before DUD4EDDataConfigHolder::initSingleton has run, the holder is nullptr, and a nil value
  // also yields fallback.
  ns::Value value = holder ? holder->getAppProperty(key) : ns::Value();
  return value.isNil() ? fallback : value;
}

void DUD4ED::trackCustomEventBegin(const std::optional<std::string>& eventId, const std::vector<std::string>& args) {
  if (!hasText(eventId)) return;
  if (auto engine = recordingEngine()) engine->trackCustomEventBegin(*eventId, args);
}

void DUD4ED::trackCustomEventEnd(const std::optional<std::string>& eventId, const std::vector<std::string>& args) {
  if (!hasText(eventId)) return;
  if (auto engine = recordingEngine()) engine->trackCustomEventEnd(*eventId, args);
}

void DUD4ED::startNewSession() {
  // testTimeout is true, so an idle gap of sessionTimeoutSecs since the last activity opens a new
  // session.
  if (DUD4EDConfig::getInstance()->statEnable()) DUD4EDAgent::getInstance()->getSessionID(true);
}

void DUD4ED::stopSession() { DUD4EDAgent::getInstance()->stopSession(); }

void DUD4ED::start4VOVeduror(const std::string& appid) {
  const auto config = DUD4EDConfig::getInstance();
  // These settings are written even when recording is off. For appid "123" the key passed on is
  // "Iqc123".
  config->setSendPeriodMinutes(1440);
  config->setReportStrategy(5);
  config->setChannel("VOVeduror");
  startWithAppkey("Iqc" + appid);
}

void DUD4ED::startWithAppkey(const std::optional<std::string>& appkey) {
  if (!DUD4EDConfig::getInstance()->statEnable() || !hasText(appkey)) return;
  // The key is stored before start because the engine expects to find it already in the settings.
  DUD4EDConfig::getInstance()->setAppkey(appkey);
  if (auto engine = DUD4ED::engine()) engine->start(*appkey);
}

void DUD4ED::trackCustomEvent(const std::optional<std::string>& eventId, const std::vector<std::string>& args) {
  // Only an absent id is rejected here; an empty id still reaches the engine, unlike the other
  // track calls.
  if (!eventId) return;
  if (auto engine = recordingEngine()) engine->trackCustomEvent(*eventId, args);
}

void DUD4ED::reportPemo(const std::optional<std::string>& account) {
  if (!DUD4EDConfig::getInstance()->statEnable()) return;
  // A nullopt account is stored too and clears the previous one; the engine then reports nothing,
  // since its account event needs a stored account.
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

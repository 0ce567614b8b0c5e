// DUD4EDDataConfigHolder: the online configuration the collector hands out, held in memory and
// re-applied from the store at every start. Type 1 (the SDK part) may change the report strategy
// or switch the module off; type 2 (the application part) is a dictionary of properties.
//
// One shared instance, made once by initSingleton. Thread-safe: the held values are guarded.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"

class DUD4EDDataConfigHolder {
 public:
  // Makes the shared holder once: loads and applies every stored configuration, then calls
  // completion (on the calling thread).
  static void initSingleton(const std::function<void()>& completion);
  // The holder, or nullptr before initSingleton.
  static std::shared_ptr<DUD4EDDataConfigHolder> getInstance();

  ns::Value getAppProperty(const std::string& key) const;
  // Applies a configuration whose content parses to a dictionary; anything else changes nothing.
  void setConfig(const DUD4EDDataConfig& config);
  // Adds "cfg" with "1" and "2", each holding the held version when there is one.
  void encode(ns::Dictionary& dictionary) const;
  std::optional<DUD4EDDataConfig> getConfig(uint32_t type) const;
  // Applies and stores a configuration only when its version is above the held one.
  void updateConfig(const ns::Dictionary& dictionary, uint32_t type);
  // The collector's reply: its "cfg" "1" and "2".
  void updateOnlineConfig(const ns::Dictionary& reply);

  static void resetForTesting();

 private:
  mutable std::mutex mutex_;
  std::optional<DUD4EDDataConfig> sdkCfg_;
  std::optional<DUD4EDDataConfig> appCfg_;
  ns::Dictionary appProperties_;
};

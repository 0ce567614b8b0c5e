// dev::AdvertisingIdentifierManager: the device's advertising identifier and whether the user
// allows ad tracking.
//
// One process-wide instance (sharedManager()). The identifier is a random UUID made on first use
// (from ns::Random, so a test that fixes the random source fixes it) and stays the same until a
// test sets another or resets; tracking is enabled unless a test turns it off. Thread-safe. Never
// fails.
#pragma once

#include <mutex>
#include <optional>

#include "platform/foundation/uuid.h"

namespace dev {

class AdvertisingIdentifierManager {
 public:
  static AdvertisingIdentifierManager& sharedManager();
  // A new identifier is made at the next use; tracking enabled.
  static void resetForTesting();

  ns::UUID advertisingIdentifier();
  bool isAdvertisingTrackingEnabled() const;

  void setAdvertisingIdentifier(const ns::UUID& identifier);
  void setAdvertisingTrackingEnabled(bool enabled);

 private:
  AdvertisingIdentifierManager() = default;
  mutable std::mutex mutex_;
  std::optional<ns::UUID> identifier_;
  bool trackingEnabled_ = true;
};

}  // namespace dev

/*
 * Keeps one process-wide identifier and tracking flag behind a mutex. The identifier is created by
 * the first advertisingIdentifier() call and returned unchanged afterwards, until a setter or
 * reset replaces it.
 */
#include "platform/device/advertising_identifier.h"

namespace dev {

AdvertisingIdentifierManager& AdvertisingIdentifierManager::sharedManager() {
  // Allocated once and never deleted, so it stays valid during static destruction.
  static auto* manager = new AdvertisingIdentifierManager();
  return *manager;
}

void AdvertisingIdentifierManager::resetForTesting() {
  auto& manager = sharedManager();
  std::lock_guard lock(manager.mutex_);
  manager.identifier_.reset();
  manager.trackingEnabled_ = true;
}

ns::UUID AdvertisingIdentifierManager::advertisingIdentifier() {
  std::lock_guard lock(mutex_);
  if (!identifier_) identifier_ = ns::UUID();
  return *identifier_;
}

bool AdvertisingIdentifierManager::isAdvertisingTrackingEnabled() const {
  std::lock_guard lock(mutex_);
  return trackingEnabled_;
}

void AdvertisingIdentifierManager::setAdvertisingIdentifier(const ns::UUID& identifier) {
  std::lock_guard lock(mutex_);
  identifier_ = identifier;
}

void AdvertisingIdentifierManager::setAdvertisingTrackingEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  trackingEnabled_ = enabled;
}

}  // namespace dev

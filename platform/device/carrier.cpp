/*
 * Stores one process-wide optional carrier behind a mutex, both kept in function-local statics
 * that are created on first use. Every TelephonyNetworkInfo reads that same value and gets a copy
 * of it.
 */
#include "platform/device/carrier.h"

#include <mutex>

namespace dev {

namespace {

std::mutex& carrierMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<Carrier>& currentCarrier() {
  static std::optional<Carrier> carrier;
  return carrier;
}

}  // namespace

std::optional<Carrier> TelephonyNetworkInfo::subscriberCellularProvider() const {
  std::lock_guard lock(carrierMutex());
  return currentCarrier();
}

void TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(std::optional<Carrier> carrier) {
  std::lock_guard lock(carrierMutex());
  currentCarrier() = std::move(carrier);
}

}  // namespace dev

// dev::TelephonyNetworkInfo and dev::Carrier: the mobile operator of the device's SIM card.
//
// A PC has no SIM card, so by default there is no carrier; tests set one. The setting is
// process-wide and thread-safe. Never fails: no carrier is nullopt.
#pragma once

#include <optional>
#include <string>

namespace dev {

struct Carrier {
  std::string carrierName;
  std::string mobileCountryCode;  // "460"
  std::string mobileNetworkCode;  // "01"
  std::string isoCountryCode;     // "cn"
  bool allowsVOIP = true;
  friend bool operator==(const Carrier&, const Carrier&) = default;
};

class TelephonyNetworkInfo {
 public:
  std::optional<Carrier> subscriberCellularProvider() const;

  // Sets the carrier every TelephonyNetworkInfo reports; nullopt removes the SIM card.
  static void setSubscriberCellularProviderForTesting(std::optional<Carrier> carrier);
};

}  // namespace dev

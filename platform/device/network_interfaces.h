// dev::NetworkInterfaces: the device's network interfaces and their addresses (IPv4, IPv6 and
// link-level), as the interface list of the system gives them.
//
// By default the true list of this machine (getifaddrs); a test may put a list of its own in
// place (interfaces named as on the phone, "en0" for Wi-Fi and "pdp_ip0" for the cellular
// network). Thread-safe. Failure: when the system list cannot be read the list is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dev {

enum class AddressFamily { IPv4, IPv6, Link };

struct InterfaceAddress {
  std::string name;
  AddressFamily family = AddressFamily::IPv4;
  bool isUp = true;
  bool isLoopback = false;
  // Numeric text ("192.168.1.7", "fe80::1") for IPv4 and IPv6; empty for link-level entries.
  std::string address;
  std::string netmask;
  // The hardware address of a link-level entry (six bytes for Ethernet and Wi-Fi).
  std::vector<uint8_t> linkAddress;
  friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

class NetworkInterfaces {
 public:
  // Every address of every interface, in the system's order.
  static std::vector<InterfaceAddress> addresses();
  // nullopt goes back to the system's list.
  static void setAddressesForTesting(std::optional<std::vector<InterfaceAddress>> addresses);

  // The hardware address of the named interface, or nullopt when it has none.
  static std::optional<std::vector<uint8_t>> linkAddress(const std::string& name);
  // Whether some interface other than loopback is up with an IPv4 or IPv6 address.
  static bool hasActiveInterface();
};

}  // namespace dev

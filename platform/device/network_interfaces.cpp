/*
 * Lists the machine's interface addresses from getifaddrs, turning each IPv4, IPv6 or packet-level
 * entry into an InterfaceAddress, unless a test has put its own list in place. A mutex-guarded
 * optional list decides which source addresses() answers from. linkAddress and hasActiveInterface
 * both read through addresses(), so an override applies to them too.
 */
#include "platform/device/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>

namespace dev {

namespace {

// Function-local statics are built on first use, so the lock and the override exist before any
// caller, whatever the order of static initialisation.
std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::vector<InterfaceAddress>>& overrideList() {
  static std::optional<std::vector<InterfaceAddress>> list;
  return list;
}

// A null pointer or a family other than IPv4 and IPv6 gives empty text from the zeroed buffer.
std::string numeric(const sockaddr* address) {
  if (!address) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::vector<InterfaceAddress> systemList() {
  std::vector<InterfaceAddress> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Entries without an address are skipped entirely.
    if (!entry->ifa_addr || !entry->ifa_name) continue;
    InterfaceAddress item;
    item.name = entry->ifa_name;
    item.isUp = (entry->ifa_flags & IFF_UP) != 0;
    item.isLoopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    switch (entry->ifa_addr->sa_family) {
      case AF_INET:
        item.family = AddressFamily::IPv4;
        break;
      case AF_INET6:
        item.family = AddressFamily::IPv6;
        break;
      // Packet entries carry a hardware address instead of numeric text, so they are pushed here
      // with empty address and netmask; sll_halen is capped at the size of sll_addr.
      case AF_PACKET: {
        item.family = AddressFamily::Link;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
        item.linkAddress.assign(link->sll_addr, link->sll_addr + length);
        result.push_back(std::move(item));
        continue;
      }
      default:
        continue;
    }
    item.address = numeric(entry->ifa_addr);
    item.netmask = numeric(entry->ifa_netmask);
    result.push_back(std::move(item));
  }
  freeifaddrs(list);
  return result;
}

}  // namespace

std::vector<InterfaceAddress> NetworkInterfaces::addresses() {
  {
    std::lock_guard lock(overrideMutex());
    // The override is copied while the lock is held; the system list is read outside the lock.
    if (overrideList()) return *overrideList();
  }
  return systemList();
}

void NetworkInterfaces::setAddressesForTesting(std::optional<std::vector<InterfaceAddress>> addresses) {
  std::lock_guard lock(overrideMutex());
  overrideList() = std::move(addresses);
}

std::optional<std::vector<uint8_t>> NetworkInterfaces::linkAddress(const std::string& name) {
  for (auto& item : addresses()) {
    if (item.name == name && item.family == AddressFamily::Link && !item.linkAddress.empty()) return item.linkAddress;
  }
  return std::nullopt;
}

bool NetworkInterfaces::hasActiveInterface() {
  for (const auto& item : addresses()) {
    // Link entries are excluded, so an interface that is up with only a hardware address does not
    // count.
    if (item.isUp && !item.isLoopback && item.family != AddressFamily::Link) return true;
  }
  return false;
}

}  // namespace dev

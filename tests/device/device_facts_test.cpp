/*
 * Tests small device facts: UUID text and parsing, the advertising identifier and its tracking
 * flag, the carrier test hook, and the network interface list with its test override. The carrier,
 * interface and random-source overrides are process-wide, so each is cleared before its test ends.
 */
#include <gtest/gtest.h>

#include "platform/device/advertising_identifier.h"
#include "platform/device/carrier.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/random.h"
#include "platform/foundation/uuid.h"

namespace {

using dev::AddressFamily;
using dev::InterfaceAddress;
using dev::NetworkInterfaces;

// A new UUID is random version 4: 36 characters, a 4 at index 14, and a variant digit of 8, 9, A
// or B at index 19. Parsing accepts either letter case. It refuses text without hyphens, text one
// digit short or long, a wrong separator, a non-hex digit, and a non-ASCII byte.
TEST(UUIDTest, TextRoundTripsAndMalformedTextIsRefused) {
  ns::UUID id;
  std::string text = id.UUIDString();
  ASSERT_EQ(text.size(), 36u);
  EXPECT_EQ(text[14], '4');  // version 4
  EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
  EXPECT_EQ(ns::UUID::fromString(text), id);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(ns::UUID::fromString(lower), id);
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
                          "E621E1F8-C36C-495A-93FC+0C247A3E6E5F", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                          "E621E1F8-C36C-495A-93FC-0C247A3E6E5\xE4"}) {
    EXPECT_FALSE(ns::UUID::fromString(bad).has_value()) << bad;
  }
}

TEST(AdvertisingIdentifierTest, StableUntilResetAndFixedByRandomSource) {
  auto& manager = dev::AdvertisingIdentifierManager::sharedManager();
  std::string first, again;
  {
    // While the fixed sequence 1, 2, 3, 4 replaces the random source, every reset yields the same
    // identifier. The expected text shows those words in little-endian byte order, with the
    // version digit 4 and the variant digit 8 written over them.
    ns::ScopedRandom fixed(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{1, 2, 3, 4}));
    dev::AdvertisingIdentifierManager::resetForTesting();
    first = manager.advertisingIdentifier().UUIDString();
    EXPECT_EQ(manager.advertisingIdentifier().UUIDString(), first);
    dev::AdvertisingIdentifierManager::resetForTesting();
    again = manager.advertisingIdentifier().UUIDString();
  }
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, "01000000-0200-4000-8300-000004000000");
  // Tracking starts enabled, and a reset restores it after it has been turned off.
  EXPECT_TRUE(manager.isAdvertisingTrackingEnabled());
  manager.setAdvertisingTrackingEnabled(false);
  EXPECT_FALSE(manager.isAdvertisingTrackingEnabled());
  dev::AdvertisingIdentifierManager::resetForTesting();
  EXPECT_TRUE(manager.isAdvertisingTrackingEnabled());
}

// The provider is read at each call, so an info object made before the override sees it set and
// then cleared.
TEST(CarrierTest, NoSimCardUntilTestSetsOne) {
  dev::TelephonyNetworkInfo info;
  EXPECT_FALSE(info.subscriberCellularProvider().has_value());
  dev::Carrier carrier{"中国移动", "460", "00", "cn", true};
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(carrier);
  EXPECT_EQ(info.subscriberCellularProvider(), carrier);
  dev::TelephonyNetworkInfo::setSubscriberCellularProviderForTesting(std::nullopt);
  EXPECT_FALSE(info.subscriberCellularProvider().has_value());
}

// Checks that the real host list has an IPv4 loopback at 127.0.0.1. It then installs a phone-like
// list, which addresses returns unchanged until nullopt clears the override.
TEST(NetworkInterfacesTest, SystemListHasLoopbackAndTestListReplacesIt) {
  auto system = NetworkInterfaces::addresses();
  bool loopback = std::any_of(system.begin(), system.end(), [](const InterfaceAddress& a) {
    return a.isLoopback && a.family == AddressFamily::IPv4 && a.address == "127.0.0.1";
  });
  EXPECT_TRUE(loopback);

  std::vector<InterfaceAddress> phone = {
      {"lo0", AddressFamily::IPv4, true, true, "127.0.0.1", "255.0.0.0", {}},
      {"en0", AddressFamily::Link, true, false, "", "", {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"pdp_ip0", AddressFamily::IPv4, false, false, "10.1.2.3", "255.255.255.255", {}},
  };
  NetworkInterfaces::setAddressesForTesting(phone);
  EXPECT_EQ(NetworkInterfaces::addresses(), phone);
  // linkAddress returns the hardware bytes of the Link-family entry for an interface name. An
  // unknown name gives nullopt.
  EXPECT_EQ(NetworkInterfaces::linkAddress("en0"), (std::vector<uint8_t>{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
  EXPECT_FALSE(NetworkInterfaces::linkAddress("en1").has_value());
  // Loopback and a cellular interface that is down do not count; an address on en0 does.
  EXPECT_FALSE(NetworkInterfaces::hasActiveInterface());
  phone.push_back({"en0", AddressFamily::IPv4, true, false, "192.168.1.7", "255.255.255.0", {}});
  NetworkInterfaces::setAddressesForTesting(phone);
  EXPECT_TRUE(NetworkInterfaces::hasActiveInterface());
  NetworkInterfaces::setAddressesForTesting(std::nullopt);
}

}  // namespace

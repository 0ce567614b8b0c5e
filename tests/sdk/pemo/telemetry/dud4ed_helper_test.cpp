// The telemetry's ciphers and device facts: RC4 with the collector's key, gzip both ways, the
// hardware address and the user type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "tests/sdk/pemo/telemetry/telemetry_fixture.h"

namespace {

using Bytes = DUD4EDHelper::Bytes;
using qmtest::kMidnight;

TEST(DUD4EDHelperTest, RC4KeyStreamStartsAfreshEveryCall) {
  Bytes zeros(8, 0);
  DUD4EDHelper::ChiperRC4(zeros);
  // Enciphering zeros exposes the key stream itself; because each call starts the stream afresh,
  // the same input always gives these bytes.
  EXPECT_EQ(zeros, (Bytes{0x0E, 0xB4, 0x21, 0x6F, 0x1E, 0x20, 0xDE, 0x79}));

  const std::string text = "[{\"ei\":\"requireApi\"}]";
  Bytes data(text.begin(), text.end());
  DUD4EDHelper::ChiperRC4(data);
  EXPECT_NE(std::string(data.begin(), data.end()), text);
  // With the stream restarted, a second call undoes the first and restores the text.
  DUD4EDHelper::ChiperRC4(data);
  EXPECT_EQ(std::string(data.begin(), data.end()), text);
}

TEST(DUD4EDHelperTest, GzipRoundTripsAndRefusesWhatItCannotRead) {
  // Larger than one output step and poorly compressible, so the output has to grow.
  Bytes input(40000);
  uint32_t seed = 7;
  // A linear congruential generator fills the buffer with bytes gzip cannot shrink much, and the
  // fixed seed keeps every run the same.
  for (auto& byte : input) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  Bytes compressed;
  ASSERT_EQ(DUD4EDHelper::GZip(input, &compressed), 0);
  // The output begins with the gzip magic bytes, so it is a gzip stream and not raw deflate.
  EXPECT_EQ(compressed[0], 0x1f);
  EXPECT_EQ(compressed[1], 0x8b);
  Bytes inflated;
  ASSERT_EQ(DUD4EDHelper::GUnzip(compressed, &inflated), 0);
  EXPECT_EQ(inflated, input);

  // A highly compressible input inflates far beyond 1.5 times its compressed size.
  Bytes zeros(100000, 0);
  ASSERT_EQ(DUD4EDHelper::GZip(zeros, &compressed), 0);
  ASSERT_EQ(DUD4EDHelper::GUnzip(compressed, &inflated), 0);
  EXPECT_EQ(inflated, zeros);

  // out is filled in advance so the last check can show that no failing call writes to it.
  Bytes out{1, 2, 3};
  // Empty input, a null output, a one-byte stream, a stream cut short by its 8-byte trailer, and
  // text that is not gzip all return -1.
  EXPECT_EQ(DUD4EDHelper::GZip({}, &out), -1);
  EXPECT_EQ(DUD4EDHelper::GZip(input, nullptr), -1);
  EXPECT_EQ(DUD4EDHelper::GUnzip({}, &out), -1);
  EXPECT_EQ(DUD4EDHelper::GUnzip({0x1f}, &out), -1);
  EXPECT_EQ(DUD4EDHelper::GUnzip(Bytes(compressed.begin(), compressed.end() - 8), &out), -1);
  EXPECT_EQ(DUD4EDHelper::GUnzip(Bytes{'n', 'o', 't', ' ', 'g', 'z'}, &out), -1);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(DUD4EDHelperTest, VersionsCompareByTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Versions compare part by part as numbers: 0.10 is above 0.5.5 because 10 > 5, and 0.5 is below
  // 0.5.5, which has one more part.
  for (const Case& c : std::vector<Case>{{"0.5.5", "0.5.5", 0},
                                         {"1.0", "0.5.5", 1},
                                         {"0.5", "0.5.5", -1},
                                         {"0.10", "0.5.5", 1},
                                         {"7.1", "6.0", 1},
                                         {"5.1.1", "6.0", -1}}) {
    const int result = DUD4EDHelper::compareNumeric(c.a, c.b);
    // Only the sign of the result is checked, not its size.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// Runs on the telemetry fixture, which supplies the network interfaces, the clock and the store.
class DUD4EDHelperFactsTest : public qmtest::TelemetryTest {};

TEST_F(DUD4EDHelperFactsTest, HardwareAddressOrItsFailureText) {
  EXPECT_EQ(DUD4EDHelper::getMacAddress(), "02:00:5E:AA:BB:0C");
  EXPECT_TRUE(DUD4EDHelper::isWiFiAvailable());
  // With a single IPv6-only interface there is no hardware address and no Wi-Fi; with no
  // interfaces at all the failure text differs.
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{
      {"en0", dev::AddressFamily::IPv6, true, false, "fe80::1", "", {}}});
  EXPECT_EQ(DUD4EDHelper::getMacAddress(), "sysctl msgBuffer failure");
  EXPECT_FALSE(DUD4EDHelper::isWiFiAvailable());
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{});
  EXPECT_EQ(DUD4EDHelper::getMacAddress(), "if_nametoindex failure");
}

TEST_F(DUD4EDHelperFactsTest, UserIsMadeOnceThenMarkedOnANewLocalDay) {
  auto user = DUD4EDHelper::getInstance().getUser();
  ASSERT_TRUE(user);
  // A new user has type 0 and the device id as uid, and one row is written for it.
  EXPECT_EQ(user->userType, 0);
  EXPECT_EQ(user->uid, DUD4EDHelper::getInstance().getEnv().deviceid);
  EXPECT_EQ(rows("select uid, user_type, ts from user").size(), 1u);

  // The same local day: nothing changes.
  clock_->set(kMidnight - 1);
  EXPECT_EQ(DUD4EDHelper::getInstance().getUser()->userType, 0);
  // The next local day marks the user and stores the mark with the new time.
  clock_->set(kMidnight + 10);
  user = DUD4EDHelper::getInstance().getUser();
  EXPECT_EQ(user->userType, 2);
  EXPECT_EQ(user->tagTime, static_cast<uint32_t>(kMidnight + 10));
  const auto stored = rows("select uid, user_type, ts from user");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][1], "2");
  EXPECT_EQ(stored[0][2], std::to_string(static_cast<uint32_t>(kMidnight + 10)));
}

}  // namespace

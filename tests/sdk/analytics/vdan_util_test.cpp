/*
 * Checks VDANUtil's helpers one by one against the fixture's device, bundle, locale, screen and
 * clock. Covered are the session id and digest, URL escaping, byte-limited cutting, time zone,
 * resolution, access type, local date and time, app and device facts, and the vendor id.
 * Deflating, JSON conversion and dedovLog are covered too. Most tests change one fixture setting,
 * such as the zone, the interfaces or the home directory, and then read the helper back.
 */
#include "src/sdk/analytics/vdan_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "tests/sdk/analytics/analytics_fixture.h"

namespace {

using analyticstest::ipv4;

class VDANUtilTest : public analyticstest::AnalyticsTest {};

// Joins times copies of piece; zero or fewer gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(VDANUtilTest, SessionIdIsTheUpperCaseDigestOfSecondsAndKey) {
  clock_->set(1400000000.4);
  VovEdavu::startWithAppkey("KEY");
  // The id digests the clock's whole seconds, 1400000000, followed by the key.
  EXPECT_EQ(VDANUtil::md5Value("1400000000KEY"), VDANUtil::sessionId());
  EXPECT_EQ(VDANUtil::md5Value("1400000000KEY"), VovEdavu::sessionID());

  // Within the same second the id is the same; the next second gives another.
  clock_->set(1400000000.9);
  EXPECT_EQ(VDANUtil::md5Value("1400000000KEY"), VDANUtil::sessionId());
  // Crossing into the next second changes the digest input to 1400000001.
  clock_->set(1400000001.0);
  EXPECT_EQ(VDANUtil::md5Value("1400000001KEY"), VDANUtil::sessionId());
}

TEST_F(VDANUtilTest, Md5ValueIsUpperCaseAndStopsAtAZeroByte) {
  // Digests come out as upper-case hex.
  EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", VDANUtil::md5Value(""));
  EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", VDANUtil::md5Value("abc"));
  // Input is read only up to the first zero byte, so "abc" followed by a zero byte and more
  // digests like "abc".
  EXPECT_EQ(VDANUtil::md5Value("abc"), VDANUtil::md5Value(std::string("abc\0def", 7)));
}

TEST_F(VDANUtilTest, UrlEncodeKeepsOnlyUnreservedCharacters) {
  // Letters, digits and -._~ pass through. Every other byte becomes %XX in upper-case hex,
  // including each byte of a UTF-8 character, so é gives two escapes.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {" &=é", "%20%26%3D%C3%A9"},
      {"aZ09-._~", "aZ09-._~"},
      {"!*'\"();:@&=+$,/?%#[]", "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"{\"a\":1}\n", "%7B%22a%22%3A1%7D%0A"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, VDANUtil::urlEncode(c.in)) << c.in;
}

TEST_F(VDANUtilTest, GetStringCutsToWholeCharacters) {
  const std::string three = "秘";   // three bytes
  const std::string four = "😀";    // four bytes
  // The cut keeps the longest run of whole characters within the byte limit. 100 three-byte
  // characters fit 85 into 256 bytes, and "ab" plus a four-byte character needs 6 bytes, so a
  // limit of 5 keeps "ab". Invalid UTF-8 and a character cut short at the end come back unchanged,
  // even over the limit.
  const struct {
    std::string in;
    int bytes;
    std::string out;
  } cases[] = {
      {repeat(three, 100), 256, repeat(three, 85)},
      {std::string(257, 'a'), 256, std::string(256, 'a')},
      {"ab" + four, 5, "ab"},
      {"ab" + four, 6, "ab" + four},
      {"short", 256, "short"},
      {"abc\xff" "def", 2, "abc\xff" "def"},  // not UTF-8: left as it is
      {"ab\xe7\xa7", 1, "ab\xe7\xa7"},         // a character cut short at the end
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, VDANUtil::getString(c.in, c.bytes)) << c.in;
}

TEST_F(VDANUtilTest, TimezoneIsWholeHoursTowardZero) {
  // Minutes are dropped toward zero: +05:30 gives 5, -03:30 gives -3, and -00:30 gives 0 with no
  // sign.
  const struct {
    const char* zone;
    std::string text;
  } cases[] = {{"GMT+05:30", "5"}, {"GMT-03:30", "-3"}, {"GMT", "0"}, {"GMT-00:30", "0"}, {"GMT+14:00", "14"}};
  for (const auto& c : cases) {
    qmtest::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(c.text, VDANUtil::timezoneString()) << c.zone;
  }
}

TEST_F(VDANUtilTest, ResolutionIsHeightFirstInPixels) {
  EXPECT_EQ("1136 x 640", VDANUtil::resolutionString());
  // Height comes first, in pixels (points times scale), so a 320 by 480 screen at scale 1 gives
  // "480 x 320".
  ui::Screen::mainScreen()->setSizeForTesting({320, 480});
  ui::Screen::mainScreen()->setScaleForTesting(1);
  EXPECT_EQ("480 x 320", VDANUtil::resolutionString());
}

TEST_F(VDANUtilTest, AccessFollowsTheIPv4InterfacesBesidesLoopback) {
  // An en0 address switched to IPv6, so that only the family differs.
  auto ipv6 = ipv4("en0");
  ipv6.family = dev::AddressFamily::IPv6;
  // An IPv4 en0 gives WiFi even beside pdp_ip0, and pdp_ip0 or en1 alone give CellNetwork.
  // Loopback alone, no interfaces, or IPv6 beside loopback give an empty string.
  const struct {
    std::vector<dev::InterfaceAddress> interfaces;
    std::string access;
  } cases[] = {
      {{ipv4("lo0", true), ipv4("pdp_ip0")}, "CellNetwork"},
      {{ipv4("lo0", true)}, ""},
      {{}, ""},
      {{ipv4("lo0", true), ipv6}, ""},
      {{ipv4("pdp_ip0"), ipv4("en0")}, "WiFi"},
      {{ipv4("en1")}, "CellNetwork"},
  };
  for (const auto& c : cases) {
    dev::NetworkInterfaces::setAddressesForTesting(c.interfaces);
    EXPECT_EQ(c.access, VDANUtil::accessString()) << c.interfaces.size();
  }

  // A simulator, and a PC's model identifiers, count as Wi-Fi whatever the interfaces.
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{});
  for (const char* model : {"x86_64", "i386"}) {
    dev::DeviceFacts::shared().setMachine(model);
    EXPECT_EQ("WiFi", VDANUtil::accessString()) << model;
  }
  dev::DeviceFacts::shared().setMachine("iPhone6,1");
  // With an ordinary machine name, the simulator model string alone is enough for WiFi.
  ui::Device::currentDevice()->setModel("iPhone Simulator");
  EXPECT_EQ("WiFi", VDANUtil::accessString());
}

TEST_F(VDANUtilTest, DateAndTimeAreLocalToTheDevicesZone) {
  clock_->set(1400000000);  // 2014-05-13 16:53:20 GMT
  // The fixture's zone is eight hours ahead of GMT, so the local day is one later than in GMT. At
  // GMT-05:00 it is the same day as in GMT, at 11:53:20.
  EXPECT_EQ("2014-05-14", VDANUtil::dateString());
  EXPECT_EQ("00:53:20", VDANUtil::timeString());
  qmtest::ScopedTimeZone zone("GMT-05:00");
  EXPECT_EQ("2014-05-13", VDANUtil::dateString());
  EXPECT_EQ("11:53:20", VDANUtil::timeString());
}

TEST_F(VDANUtilTest, ApplicationAndDeviceFacts) {
  EXPECT_EQ("1.1", VDANUtil::appVersionString());
  EXPECT_EQ("1.1.0", VDANUtil::appShortVersionString());
  EXPECT_EQ("com.velmor.quillmere", VDANUtil::appPackageNameString());
  EXPECT_EQ("秘密", VDANUtil::appDisplayNameString());
  EXPECT_EQ("CN", VDANUtil::countryString());
  EXPECT_EQ("zh-Hans", VDANUtil::languageString());
  EXPECT_EQ("iPhone6,1", VDANUtil::deviceModelString());
  EXPECT_EQ("7.0", VDANUtil::osVersionString());
  EXPECT_EQ("0", VDANUtil::orientationString());
  EXPECT_FALSE(VDANUtil::isPad());
  EXPECT_EQ(VovEdavuFreeUDID::value(), VDANUtil::freeUDIDString());

  // The set version wins over the bundle's; an empty one is ignored.
  VovEdavu::setAppVersion("");
  EXPECT_EQ("1.1", VDANUtil::appVersionString());
  VovEdavu::setAppVersion("2.0b");
  EXPECT_EQ("2.0b", VDANUtil::appVersionString());

  // A bundle without the entries answers "".
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary({}));
  EXPECT_EQ("", VDANUtil::appShortVersionString());
  EXPECT_EQ("", VDANUtil::appDisplayNameString());
  // A locale with no region gives an empty country.
  ns::Locale::setCurrentLocaleForTesting("en");
  EXPECT_EQ("", VDANUtil::countryString());
}

TEST_F(VDANUtilTest, VendorIdStaysWithTheApplicationsHome) {
  std::string first = VDANUtil::deviceIDVendorString();
  // The id is 36 characters and stays the same across calls. It differs under another home
  // directory and comes back once the first home returns, so it follows the home.
  EXPECT_EQ(36u, first.size());
  EXPECT_EQ(first, VDANUtil::deviceIDVendorString());
  {
    ns::paths::ScopedTemporaryHome other;
    EXPECT_NE(first, VDANUtil::deviceIDVendorString());
  }
  EXPECT_EQ(first, VDANUtil::deviceIDVendorString());
}

TEST_F(VDANUtilTest, DeflatedDataIsAZlibStreamAfterThePrefix) {
  ns::Data source = ns::dataFromString(repeat("content=%7B%22body%22%7D&", 40));
  const ns::Data prefix = ns::dataFromString("PFX");
  // Runs once with a prefix, through deflatedDataPrefixedWith at level 9, and once without one,
  // through deflatedData.
  for (const ns::Data* p : {&prefix, static_cast<const ns::Data*>(nullptr)}) {
    auto deflated = p ? VDANUtil::deflatedDataPrefixedWith(*p, 9, source) : VDANUtil::deflatedData(source);
    ASSERT_TRUE(deflated);
    size_t skip = p ? p->size() : 0;
    if (p) EXPECT_EQ(*p, ns::Data(deflated->begin(), deflated->begin() + 3));
    // 0x78 is the first byte of a zlib stream header, found right after any prefix.
    EXPECT_EQ(0x78, (*deflated)[skip]);
    // The buffer is sized to the source, so the comparison below checks both the length and the
    // bytes of what uncompress wrote.
    ns::Data inflated(source.size());
    uLongf length = inflated.size();
    ASSERT_EQ(Z_OK, uncompress(inflated.data(), &length, deflated->data() + skip, deflated->size() - skip));
    EXPECT_EQ(source, inflated);
  }
  // Incompressible and empty input still fit the bound; a level zlib refuses gives nothing.
  ns::Data noise(1000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  EXPECT_TRUE(VDANUtil::deflatedData(noise));
  EXPECT_TRUE(VDANUtil::deflatedData({}));
  // Level 42 is outside the levels zlib accepts, so nothing comes back.
  EXPECT_FALSE(VDANUtil::deflatedDataPrefixedWith({}, 42, source));
}

TEST_F(VDANUtilTest, JsonHelpersLogTheTraceOnFailure) {
  ns::LogCapture log;
  // A dictionary round-trips through JSON text and back, with nothing logged.
  auto text = VDANUtil::JSONFragment(ns::Dictionary{{"a", ns::Array{1, "b"}}});
  ASSERT_TRUE(text);
  EXPECT_EQ(ns::Value(ns::Dictionary{{"a", ns::Array{1, "b"}}}), VDANUtil::JSONValue(*text));
  EXPECT_TRUE(log.lines().empty());

  EXPECT_TRUE(VDANUtil::JSONValue("not json").isNil());
  // Unparsable text and an absent string both give nil, and the failure trace is logged.
  EXPECT_TRUE(VDANUtil::JSONValue(std::nullopt).isNil());
  EXPECT_TRUE(log.contains("-JSONValue failed. Error trace is: "));
  // Binary data has no JSON form, so JSONFragment gives nothing and logs its own trace.
  EXPECT_FALSE(VDANUtil::JSONFragment(ns::Value(ns::Data{1, 2})));
  EXPECT_TRUE(log.contains("-JSONFragment failed. Error trace is: "));
}

TEST_F(VDANUtilTest, DedovLogWritesOnlyWhenSwitchedOn) {
  ns::LogCapture log;
  // Nothing is written while logging is off.
  dedovLog("(Request  Applog) content=%s", "x");
  EXPECT_TRUE(log.lines().empty());
  VovEdavu::setLogEnabled(true);
  dedovLog("(Request  Applog) content=%s", "x");
  // The line is formatted printf-style and prefixed with "Dedov: ".
  EXPECT_EQ(std::vector<std::string>{"Dedov: (Request  Applog) content=x"}, log.lines());
}

}  // namespace

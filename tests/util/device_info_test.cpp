/*
 * Tests how QMInfomation maps a machine identifier to a display name and builds the OS version
 * text, with DeviceFacts overrides applied per test and reset in TearDown. The model table has
 * exact rows and prefix rows, checked in order, and an unknown identifier comes back unchanged.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/device/device_facts.h"
#include "src/util/qm_infomation.h"

namespace {

class DeviceInfoTest : public ::testing::Test {
 protected:
  void TearDown() override { dev::DeviceFacts::resetForTesting(); }
};

TEST_F(DeviceInfoTest, ModelTableMatchesExactRowsAndPrefixRowsInOrder) {
  struct Case {
    const char* machine;
    const char* name;
  };
  const Case cases[] = {
      {"iPhone4,1", "iPhone 4S"},
      {"iPhone5,2", "iPhone 5 (CDMA/LTE)"},
      {"iPod5,1", "iPod touch 5G"},
      {"iPad4,5", "iPad mini Retina (Cellular)"},
      {"iPhone6,1", "iPhone 5S (GSM)"},
      {"iPhone6,2", "iPhone 5S (Global)"},
      {"iPhone5,3", "iPhone 5C (GSM)"},
      // Prefix rows also take longer identifiers; exact rows do not.
      {"iPhone6,1b", "iPhone 5S (GSM)"},
      {"iPhone5,4x", "iPhone 5C (Global)"},
      {"iPhone4,1b", "iPhone4,1b"},
      {"iPad1", "iPad1"},
      {"i386", "Simulator"},
      {"x86_64", "Simulator"},
      {"aarch64", "aarch64"},
      {"iPhone9,9", "iPhone9,9"},
      {"", ""},
  };
  // "iPhone6,1b" matches a prefix row, while "iPhone4,1b" misses the exact row and comes back as
  // given; empty input gives empty output.
  for (const Case& c : cases) EXPECT_EQ(QMInfomation::platformString(c.machine), c.name) << c.machine;
}

TEST_F(DeviceInfoTest, PlatformIsTheUnameMachineUnlessSet) {
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  // With no override set, platform() reports the uname machine field.
  EXPECT_EQ(QMInfomation::platform(), names.machine);

  dev::DeviceFacts::shared().setMachine("iPhone6,2");
  EXPECT_EQ(QMInfomation::platform(), "iPhone6,2");
  EXPECT_EQ(QMInfomation::platformString(), "iPhone 5S (Global)");

  dev::DeviceFacts::resetForTesting();
  EXPECT_EQ(QMInfomation::platform(), names.machine);
}

TEST_F(DeviceInfoTest, OSVersionJoinsSettableNameAndVersion) {
  // The version is the system name and version joined by a space; with no overrides both come from
  // the defaults.
  EXPECT_EQ(QMInfomation::currentOSVersion(), "iOS 7.0");
  dev::DeviceFacts::shared().setSystemName("iPhone OS");
  dev::DeviceFacts::shared().setSystemVersion("6.1.3");
  EXPECT_EQ(QMInfomation::currentOSVersion(), "iPhone OS 6.1.3");
  dev::DeviceFacts::resetForTesting();
  EXPECT_EQ(QMInfomation::currentOSVersion(), "iOS 7.0");
}

}  // namespace

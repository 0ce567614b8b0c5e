/*
 * Tests DateCovert's parsing of server stamps in the form year-month-day hour:minute:second, read
 * in the default time zone, and the relative text it builds from them. The fixture pins the zone
 * to Asia/Shanghai and installs a manual clock at kStamp, so each case moves only the clock. Text
 * that cannot be parsed yields nullopt and is shown as if it were the current time.
 */
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "src/util/date_covert.h"
#include "tests/support/time_zone.h"

namespace {

using qmtest::ScopedTimeZone;

// "2024-03-10 12:00:00" in Shanghai (UTC+8).
constexpr double kStamp = 1710043200;
constexpr const char* kStampText = "2024-03-10 12:00:00";

class DateCovertTest : public ::testing::Test {
 protected:
  ScopedTimeZone zone_{"Asia/Shanghai"};
  ns::ScopedManualClock clock_{kStamp};
};

TEST_F(DateCovertTest, RelativeTextAtUnitBoundaries) {
  struct Case {
    double secondsAfterStamp;  // negative: the stamp lies in the future
    const char* text;
  };
  // Under 60 seconds in either direction gives the same text; each unit after that is floored, so
  // 3599 seconds is 59 minutes and 86399 seconds is 23 hours. Stamps in the future use the size of
  // the gap, so -7200 reads as two hours.
  const Case cases[] = {
      {0, "刚刚"},          {59, "刚刚"},          {59.9, "刚刚"},        {60, "1分钟前"},
      {3599, "59分钟前"},   {3600, "1小时前"},     {86399, "23小时前"},   {86400, "1天前"},
      {86400 * 45 + 3, "45天前"}, {-59, "刚刚"},   {-60, "1分钟前"},      {-7200, "2小时前"},
      {-86400 * 2, "2天前"},
  };
  for (const Case& c : cases) {
    clock_->set(kStamp + c.secondsAfterStamp);
    EXPECT_EQ(DateCovert::covertDateWithString(kStampText), c.text) << c.secondsAfterStamp;
  }
}

TEST_F(DateCovertTest, StampIsReadInTheDefaultTimeZone) {
  EXPECT_EQ(DateCovert::parseServerTime(kStampText), kStamp);
  // A one-digit hour is accepted: 12:00:00 - 9:05:07 is 2 h 54 min 53 s.
  EXPECT_EQ(DateCovert::parseServerTime("2024-03-10 9:05:07"), kStamp - (2 * 3600 + 54 * 60 + 53));
  ScopedTimeZone utc("UTC");
  // In UTC the same wall-clock text lies 8 hours later, so with the clock unchanged it reads as 8
  // hours ago.
  EXPECT_EQ(DateCovert::parseServerTime(kStampText), kStamp + 8 * 3600);
  EXPECT_EQ(DateCovert::covertDateWithString(kStampText), "8小时前");
}

TEST_F(DateCovertTest, UnreadableStampCountsAsNow) {
  const char* texts[] = {"", "yesterday", "2024-03-10", "2024-03-10T12:00:00", "2024-03-10 12:00:00 ",
                         "2024-13-01 12:00:00", "2024-02-30 12:00:00", "2024-03-10 25:00:00", "\xFF\xFE"};
  // The clock is ten days past the stamp, so text that parsed would read as days ago; the
  // under-a-minute text proves the fallback.
  clock_->set(kStamp + 86400 * 10);
  for (const char* text : texts) {
    EXPECT_EQ(DateCovert::parseServerTime(text), std::nullopt) << text;
    EXPECT_EQ(DateCovert::covertDateWithString(text), "刚刚") << text;
  }
  EXPECT_EQ(DateCovert::covertDateWithString(std::string(10000, '1')), "刚刚");
}

}  // namespace

// The remote notification's payload: Base64 under "content", fields split at every blank.
#include <gtest/gtest.h>

#include "src/app/qm_push_payload.h"
#include "src/util/base64.h"

namespace {

ns::Dictionary notificationWith(const std::string& decoded) {
  return ns::Dictionary{{"content", ns::Value(*Base64::base64EncodedString(decoded))}};
}

TEST(PushPayloadTest, FieldsAreReadInOrderAndNothingPastTheFifth) {
  struct Case {
    const char* decoded;
    std::string count;
    int64_t secret;
    int64_t author;
    int32_t type;
    std::optional<std::string> city;
  };
  const Case cases[] = {
      {"3 1024 77 2 杭州", "3", 1024, 77, 2, "杭州"},
      {"3 1024 77 2", "3", 1024, 77, 2, std::nullopt},
      // Two blanks in a row make an empty field, which reads as 0.
      {"3  77 2", "3", 0, 77, 2, std::nullopt},
      {"12 -9 x 1 上海 extra fields", "12", -9, 0, 1, "上海"},
      // An empty fifth field is a field.
      {"0 1 2 2 ", "0", 1, 2, 2, ""},
      {"7 99999999999999999999 3 4", "7", INT64_MAX, 3, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoded);
    auto payload = QMPushPayload::fromNotification(notificationWith(c.decoded));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->unreadCount, c.count);
    EXPECT_EQ(payload->secretID, c.secret);
    EXPECT_EQ(payload->authorID, c.author);
    EXPECT_EQ(payload->relationType, c.type);
    EXPECT_EQ(payload->city, c.city);
  }
}

TEST(PushPayloadTest, NotificationsThatAreNoPayloadGiveNothing) {
  const ns::Dictionary cases[] = {
      {},
      {{"aps", ns::Dictionary{{"alert", "hi"}}}},
      {{"content", ns::Value(int64_t{3})}},
      {{"content", ""}},
      {{"content", "!!!!"}},
      // Decodes, but not to UTF-8 text.
      {{"content", ns::Value(*Base64::base64EncodedString(ns::Data{0xff, 0xfe, 0x20, 0x31}))}},
      notificationWith("3 1024 77"),
      notificationWith("3"),
  };
  for (const auto& notification : cases) EXPECT_FALSE(QMPushPayload::fromNotification(notification));
}

}  // namespace

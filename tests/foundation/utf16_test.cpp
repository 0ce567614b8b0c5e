#include <gtest/gtest.h>

#include "platform/foundation/utf16.h"

namespace u = ns::utf16;

TEST(Utf16Test, LengthCountsCodeUnits) {
  EXPECT_EQ(u::length("a😀中"), 4u);
  EXPECT_EQ(u::length(""), 0u);
  EXPECT_EQ(u::length("héllo"), 5u);
}

TEST(Utf16Test, CutsNeverSplitASurrogatePair) {
  const std::string s = "a😀中";
  struct Case {
    size_t location, length;
    std::string expected;
  };
  const Case cases[] = {
      {0, 2, "a"},        // ends inside the pair: the half is left out
      {0, 3, "a😀"},
      {1, 2, "😀"},
      {2, 2, "中"},       // starts inside the pair
      {0, 100, "a😀中"},  // clamped
      {4, 1, ""},
      {3, 1, "中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.location) + "," + std::to_string(c.length));
    EXPECT_EQ(u::substring(s, c.location, c.length), c.expected);
  }
  EXPECT_EQ(u::prefix(s, 2), "a");
  EXPECT_EQ(u::suffixFrom(s, 1), "😀中");
}

TEST(Utf16Test, ConversionsRoundTripAndReplaceBadInput) {
  const std::string s = "a😀中";
  std::u16string w = u::fromUtf8(s);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1], 0xD83D);
  EXPECT_EQ(w[2], 0xDE00);
  EXPECT_EQ(u::toUtf8(w), s);
  EXPECT_EQ(u::unitAt(s, 2), 0xDE00);
  EXPECT_EQ(u::unitAt(s, 3), u'中');

  EXPECT_TRUE(u::isValidUtf8(s));
  EXPECT_TRUE(u::isValidUtf8("\xEF\xBF\xBD"));  // U+FFFD itself
  for (std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xFF", "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(u::isValidUtf8(bad));
    EXPECT_EQ(u::toUtf8(u::fromUtf8(bad)).find("\xEF\xBF\xBD"), 0u);
  }
  EXPECT_EQ(u::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf16Test, OffsetsMapBetweenBytesAndUnits) {
  const std::string s = "a😀中";
  EXPECT_EQ(u::byteOffset(s, 1), 1u);
  EXPECT_EQ(u::byteOffset(s, 2), 1u);  // inside the pair: its start
  EXPECT_EQ(u::byteOffset(s, 3), 5u);
  EXPECT_EQ(u::unitOffset(s, 5), 3u);
  EXPECT_EQ(u::unitOffset(s, s.size()), 4u);
}

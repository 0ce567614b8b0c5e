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

// Long text is checked in strides: a bad byte is found wherever it falls among them, exactly as
// decoding one code point at a time finds it.
TEST(Utf16Test, ValidityIsFoundAnywhereInLongText) {
  auto decodesCleanly = [](std::string_view s) {
    for (size_t pos = 0; pos < s.size();) {
      const size_t before = pos;
      if (u::decodeOne(s, pos) == 0xFFFD && pos - before == 1) return false;
    }
    return true;
  };
  const std::string text = "plain ascii run, 中文的句子，還有 é and 😀 then more ascii at the end";
  // A long run of Chinese, as feed texts are: checked many characters at a time.
  const std::string chinese = "今天在公司楼下遇到了初恋，她还是和以前一样笑起来有两个酒窝。周末去爬山吧";
  for (const std::string& valid : {text, chinese}) {
    ASSERT_TRUE(u::isValidUtf8(valid));
    int invalid = 0;
    for (size_t at = 0; at < valid.size(); ++at) {
      // Leads E0 and ED make overlong forms and surrogates with some continuations.
      for (unsigned char bad : {0xFF, 0xC0, 0x80, 0xE4, 0x41, 0xE0, 0xED, 0xBF}) {
        std::string broken = valid;
        broken[at] = static_cast<char>(bad);
        EXPECT_EQ(u::isValidUtf8(broken), decodesCleanly(broken)) << at << " " << int(bad);
        invalid += !decodesCleanly(broken);
      }
    }
    EXPECT_GT(invalid, static_cast<int>(valid.size()));
  }
  EXPECT_FALSE(u::isValidUtf8(text + "\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(u::isValidUtf8(text + "\xE0\x80\x80"));  // an overlong form
  EXPECT_TRUE(u::isValidUtf8(text + "\xE0\xA0\x80\xED\x9F\xBF"));
  EXPECT_FALSE(u::isValidUtf8(text + "\xE4\xB8"));  // cut off at the end
}

TEST(Utf16Test, OffsetsMapBetweenBytesAndUnits) {
  const std::string s = "a😀中";
  EXPECT_EQ(u::byteOffset(s, 1), 1u);
  EXPECT_EQ(u::byteOffset(s, 2), 1u);  // inside the pair: its start
  EXPECT_EQ(u::byteOffset(s, 3), 5u);
  EXPECT_EQ(u::unitOffset(s, 5), 3u);
  EXPECT_EQ(u::unitOffset(s, s.size()), 4u);
}

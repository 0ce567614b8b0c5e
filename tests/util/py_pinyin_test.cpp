#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/utf16.h"
#include "src/util/py_pinyin.h"

namespace {

TEST(PinyinTableTest, RowsKeepTheSyllableOrderAndTheHanRange) {
  auto table = PYPinyin::pinyinTable();
  ASSERT_EQ(table.size(), 476u);
  EXPECT_EQ(table.front().syllable, "A");
  EXPECT_EQ(table.back().syllable, "Zuo");
  // The syllable between Qu and Que.
  for (size_t i = 0; i + 2 < table.size(); ++i) {
    if (table[i].syllable == "Qu") {
      EXPECT_EQ(table[i + 1].syllable, "Quan");
      EXPECT_EQ(table[i + 2].syllable, "Que");
    }
  }
  std::set<std::string_view> syllables;
  size_t characters = 0;
  for (const auto& pair : table) {
    EXPECT_TRUE(syllables.insert(pair.syllable).second) << pair.syllable;
    ASSERT_TRUE(ns::utf16::isValidUtf8(pair.characters)) << pair.syllable;
    for (size_t pos = 0; pos < pair.characters.size(); ++characters) {
      char32_t c = ns::utf16::decodeOne(pair.characters, pos);
      ASSERT_GE(c, U'\u4E00') << pair.syllable;
      ASSERT_LE(c, U'\u9FA5') << pair.syllable;
    }
  }
  EXPECT_GT(characters, 20000u);
}

struct ConvertCase {
  const char* text;
  const char* stringConverted;
  const char* quickConverted;
  const char* converted;
};

TEST(PinyinTest, ConvertersAgreeOnPlainTextAndDifferOnTheEdges) {
  const ConvertCase cases[] = {
      {"张三", "ZHANGSAN", "ZHANGSAN", "ZHANGSAN"},
      {"abc", "ABC", "ABC", "ABC"},
      {"李4王a", "LI4WANGA", "LI4WANGA", "LI4WANGA"},
      {"", "", "", ""},
      // Several readings: the last row wins in the cache, the first in the table search.
      {"行", "XING", "XING", "HANG"},
      // A rare reading that sorts after the common one does not hide it.
      {"王", "WANG", "WANG", "WANG"},
      // Tabled, but its GB 18030 form does not lead with a byte from 0xB0 to 0xF7.
      {"丂", "KAO", "KAO", "丂"},
      // In the range but in no row: kept, except by quickConvert.
      {"仍a", "仍A", "A", "仍A"},
      // Outside the range.
      {"😀x", "😀X", "X", "😀X"},
      {"，", "，", "", "，"},
      // Up to U+00FE quickConvert keeps, above it drops; all upper-case.
      {"é", "É", "É", "É"},
      {"ā", "Ā", "", "Ā"},
      {"\xFF", "\uFFFD", "", "\uFFFD"},
  };
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(PYPinyin::stringConvert(c.text), c.stringConverted) << c.text;
    EXPECT_EQ(PYPinyin::quickConvert(c.text), c.quickConverted) << c.text;
    EXPECT_EQ(PYPinyin::convert(c.text), c.converted) << c.text;
  }
}

TEST(PinyinTest, CacheCanBeClearedAndRebuiltWhileConverting) {
  PYPinyin::clearCache();
  EXPECT_EQ(PYPinyin::stringConvert("张三"), "ZHANGSAN");
  PYPinyin::clearCache();
  PYPinyin::initCache();
  EXPECT_EQ(PYPinyin::quickConvert("张三"), "ZHANGSAN");

  PYPinyin::clearCache();
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 50; ++i) {
        if (t == 0 && i % 5 == 0) PYPinyin::clearCache();
        if (PYPinyin::stringConvert("张三行") != "ZHANGSANXING") wrong = true;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(wrong);
}

}  // namespace

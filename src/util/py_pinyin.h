// PYPinyin: Chinese characters to upper-case pinyin, for sorting and indexing names.
//
// The syllable table (pinyinTable()) is fixed and compiled in: 476 syllables, each with the
// characters between U+4E00 and U+9FA5 read with it; a character with several readings stands
// under each of them. A process-wide cache maps each character to a row. It is built on first
// use (or by initCache) and freed by clearCache; building and freeing are locked, and a
// conversion keeps the cache it started with, so every function may be called from any thread.
// Conversions never fail: invalid UTF-8 reads as U+FFFD.
#pragma once

#include <span>
#include <string>
#include <string_view>

class PYPinyin {
 public:
  struct Pair {
    std::string_view syllable;    // capitalised Latin ("Zhang")
    std::string_view characters;  // UTF-8
  };

  // The rows in table order.
  static std::span<const Pair> pinyinTable();

  // Each tabled character becomes the syllable of the last row that holds it; every other
  // character stays. The whole result is upper-cased.
  static std::string stringConvert(std::string_view text);
  // Characters up to U+00FE stay, tabled characters become their last row's syllable, all
  // others are dropped. Upper-cased.
  static std::string quickConvert(std::string_view text);
  // Characters whose GB 18030 form starts with a byte from 0xB0 to 0xF7 become the syllable of
  // the first row that holds them; every other character stays. Upper-cased.
  static std::string convert(std::string_view text);

  static void initCache();
  static void clearCache();
};

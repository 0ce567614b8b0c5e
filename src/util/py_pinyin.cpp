/*
 * Converts text to pinyin by looking each code point up in a dense index built from
 * PYPinyin::pinyinTable(). The index covers every code point from the smallest to the largest in
 * the table and stores, for each one, the last and the first row that holds it. It is built lazily
 * under gCacheMutex and handed out as a shared_ptr to const, so a conversion in progress keeps its
 * copy even if clearCache drops the global one. The three converters differ in which row they use
 * and which characters they keep, and each one upper-cases its result with the root locale.
 */
#include "src/util/py_pinyin.h"

#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/utf16.h"

namespace {

// Row indexes of the characters in [low, high]; -1 where no row holds the character. `last`
// serves the cached conversions (a later row overwrites an earlier one), `first` the search in
// table order that convert() describes.
struct Cache {
  char32_t low = 0;
  char32_t high = 0;
  std::vector<int16_t> last;
  std::vector<int16_t> first;

  // Row indexes are int16_t, so the table must stay below 32768 rows.
  int16_t lastRow(char32_t c) const { return holds(c) ? last[c - low] : -1; }
  int16_t firstRow(char32_t c) const { return holds(c) ? first[c - low] : -1; }
  // last.empty() is checked first, so a table without characters gives -1 for every lookup instead
  // of indexing an empty vector.
  bool holds(char32_t c) const { return !last.empty() && c >= low && c <= high; }
};

std::mutex gCacheMutex;
std::shared_ptr<const Cache> gCache;

// Two passes over the table: the first finds the lowest and highest code point, and the second
// fills both vectors. any makes the first character seed low and high, so they never start from 0.
std::shared_ptr<const Cache> buildCache() {
  auto table = PYPinyin::pinyinTable();
  auto cache = std::make_shared<Cache>();
  bool any = false;
  for (const PYPinyin::Pair& pair : table) {
    for (size_t pos = 0; pos < pair.characters.size();) {
      char32_t c = ns::utf16::decodeOne(pair.characters, pos);
      if (!any || c < cache->low) cache->low = c;
      if (!any || c > cache->high) cache->high = c;
      any = true;
    }
  }
  if (!any) return cache;
  // If the characters run from U+4E00 to U+9FA5, span is 0x51A6, which is 20902 slots in each
  // vector.
  size_t span = cache->high - cache->low + 1;
  cache->last.assign(span, -1);
  cache->first.assign(span, -1);
  for (size_t row = 0; row < table.size(); ++row) {
    std::string_view chars = table[row].characters;
    for (size_t pos = 0; pos < chars.size();) {
      size_t slot = ns::utf16::decodeOne(chars, pos) - cache->low;
      // last is overwritten by every later row, while first is set only while it is still -1. A
      // character in rows 3 and 7 therefore gets last 7 and first 3.
      cache->last[slot] = static_cast<int16_t>(row);
      if (cache->first[slot] < 0) cache->first[slot] = static_cast<int16_t>(row);
    }
  }
  return cache;
}

std::shared_ptr<const Cache> cache() {
  std::lock_guard lock(gCacheMutex);
  // The check and the build are both done under the lock, so two threads never build at once and
  // every caller gets the same cache.
  if (!gCache) gCache = buildCache();
  return gCache;
}

std::string upperCased(const std::string& text) {
  std::string out;
  // Upper-casing comes after the string is assembled, so a syllable such as "Zhang" becomes
  // "ZHANG" and any Latin text that was kept is upper-cased too. The root locale avoids
  // language-specific case rules.
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

void appendSyllable(std::string& out, int16_t row) { out += PYPinyin::pinyinTable()[row].syllable; }

// The first byte of c in GB 18030, or -1 when it cannot be encoded.
int gb18030LeadByte(UConverter* converter, char32_t c) {
  if (!converter) return -1;
  char16_t units[2];
  int32_t count = 0;
  // A code point above U+FFFF is split into a surrogate pair. For U+20000 that gives D840 then
  // DC00.
  if (c > 0xFFFF) {
    units[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    units[count++] = static_cast<char16_t>(c);
  }
  char bytes[8];
  UErrorCode status = U_ZERO_ERROR;
  // The converter is reused for every character of a call, so any state left by the previous
  // character is cleared first.
  ucnv_resetFromUnicode(converter);
  int32_t length = ucnv_fromUChars(converter, bytes, sizeof bytes, units, count, &status);
  // A failed or empty conversion counts as not encodable, which leaves the character unchanged in
  // convert().
  if (U_FAILURE(status) || length <= 0) return -1;
  return static_cast<unsigned char>(bytes[0]);
}

}  // namespace

std::string PYPinyin::stringConvert(std::string_view text) {
  auto table = cache();
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = ns::utf16::decodeOne(text, pos);
    int16_t row = table->lastRow(c);
    if (row >= 0) {
      appendSyllable(out, row);
    } else {
      ns::utf16::appendUtf8(out, c);
    }
  }
  return upperCased(out);
}

std::string PYPinyin::quickConvert(std::string_view text) {
  auto table = cache();
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = ns::utf16::decodeOne(text, pos);
    // Code points up to 254 (ASCII and Latin-1 up to U+00FE) are copied. Above that, only
    // characters found in the table produce output.
    if (c <= 254) {
      ns::utf16::appendUtf8(out, c);
    } else if (int16_t row = table->lastRow(c); row >= 0) {
      appendSyllable(out, row);
    }
  }
  return upperCased(out);
}

std::string PYPinyin::convert(std::string_view text) {
  auto table = cache();
  UErrorCode status = U_ZERO_ERROR;
  // The converter is opened once for each call. If opening fails, the pointer is reset to null,
  // gb18030LeadByte then gives -1 for everything, and the text comes back only upper-cased.
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("GB18030", &status), &ucnv_close);
  if (U_FAILURE(status)) converter.reset();
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = ns::utf16::decodeOne(text, pos);
    int lead = gb18030LeadByte(converter.get(), c);
    // The table is consulted only when the lead byte lies in 0xB0..0xF7, the range GB 2312 gives
    // its Chinese characters. That lookup uses the first row, not the last.
    int16_t row = lead >= 0xB0 && lead <= 0xF7 ? table->firstRow(c) : -1;
    if (row >= 0) {
      appendSyllable(out, row);
    } else {
      ns::utf16::appendUtf8(out, c);
    }
  }
  return upperCased(out);
}

// Builds the cache ahead of time so the first conversion does not pay for it.
void PYPinyin::initCache() { cache(); }

void PYPinyin::clearCache() {
  std::lock_guard lock(gCacheMutex);
  // Only the global reference is dropped. Conversions holding a copy keep it until they return,
  // and the next cache() call builds a new one.
  gCache.reset();
}

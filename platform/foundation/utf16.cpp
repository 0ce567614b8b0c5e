/*
 * Converts between UTF-8 text and UTF-16 code-unit positions by decoding one code point at a time
 * with decodeOne. Each code point counts as one unit, or two when it is at or above U+10000. Every
 * bad byte decodes as U+FFFD and advances one byte, so counting, slicing and indexing never fail
 * and all agree on the same unit numbering. isValidUtf8 is the exception to decoding everything:
 * it skips ASCII runs eight bytes at a time and runs of safe three-byte sequences in blocks. Only
 * for the remaining cases does it fall back to decodeOne.
 */
#include "platform/foundation/utf16.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ns::utf16 {

// Needs pos < s.size(). Example "é" = C3 A9: the lead gives need 1 and cp 3, then cp = (3 << 6) |
// 0x29 = 0xE9, and pos advances by 2.
char32_t decodeOne(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  size_t need;
  char32_t cp;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    need = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    need = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The last continuation byte sits at pos + need, which must be below s.size().
  if (pos + need >= s.size()) {  // the sequence is cut off
    ++pos;
    return 0xFFFD;
  }
  for (size_t i = 1; i <= need; ++i) {
    unsigned char d = byte(pos + i);
    if ((d & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  // The minimums reject overlong forms (C0 80 would give 0, below 0x80). The range check rejects
  // values above U+10FFFF and the surrogates D800–DFFF, such as ED A0 80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += need + 1;
  return cp;
}

// Picks the byte count from the value's range alone; the caller passes a valid scalar value.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isValidUtf8(std::string_view s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t pos = 0;
  while (pos < n) {
    const unsigned char c = b[pos];
    if (c < 0x80) {
      // ASCII comes in runs: eight bytes at a time.
      ++pos;
      while (pos + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, b + pos, 8);
        if (w & 0x8080808080808080ull) break;
        pos += 8;
      }
      continue;
    }
    // Runs of three-byte sequences, most of CJK text, whose leads other than E0 and ED cannot make
    // an out-of-range value or a surrogate: checked without decoding them.
    const size_t runStart = pos;
#if defined(__SSE2__)
    // Five at a time: 15 bytes checked against the pattern of five three-byte sequences.
    {
      // Lead bytes must match 1110xxxx and each continuation byte 10xxxxxx. The sixteenth byte has
      // mask 0 and pattern 0, so it always matches and is left for the next block.
      const __m128i mask = _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0);
      const __m128i pattern =
          _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0);
      // The leads' low halves, with every other byte made 0xFF so that only leads can be 0 or D.
      const __m128i leadLow = _mm_setr_epi8(15, 0, 0, 15, 0, 0, 15, 0, 0, 15, 0, 0, 15, 0, 0, 0);
      // At continuation bytes the OR makes 0xFF, which can equal neither 0 nor 0x0D.
      const __m128i others = _mm_setr_epi8(0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, -1);
      while (pos + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + pos));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), pattern)) != 0xFFFF) break;
        const __m128i low = _mm_or_si128(_mm_and_si128(v, leadLow), others);
        // A low nibble of 0 means lead E0 and 0xD means ED. Those leads can encode overlong values
        // or surrogates, so the block is left to the careful path.
        const __m128i bad = _mm_or_si128(_mm_cmpeq_epi8(low, _mm_setzero_si128()), _mm_cmpeq_epi8(low, _mm_set1_epi8(0x0D)));
        if (_mm_movemask_epi8(bad) != 0) break;
        // Advances 15 bytes, the five whole sequences; the sixteenth byte is only read, never
        // passed over.
        pos += 15;
      }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      // Two at a time: leads at bytes 0 and 3 (E1-EF but ED), continuations around them.
      while (pos + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, b + pos, 8);
        // With little-endian loading, byte 0 is the lowest byte of w: bytes 0 and 3 must be E0–EF
        // and bytes 1, 2, 4 and 5 must be 80–BF. Bytes 6 and 7 are read but not checked.
        if ((w & 0x0000C0C0F0C0C0F0ull) != 0x00008080E08080E0ull) break;
        const unsigned low0 = w & 0x0F, low3 = (w >> 24) & 0x0F;
        if (low0 == 0 || low0 == 0xD || low3 == 0 || low3 == 0xD) break;
        pos += 6;
      }
    }
    while (pos + 2 < n) {
      const unsigned lead = b[pos];
      // The unsigned subtraction wraps leads below E1 to large numbers, so one comparison keeps
      // only E1–EF; ED is then excluded by name.
      if (lead - 0xE1u > 0xEFu - 0xE1u || lead == 0xED) break;
      // Both continuation bytes are 80-BF: below 0x40 once their top bit is flipped.
      if (((b[pos + 1] ^ 0x80u) | (b[pos + 2] ^ 0x80u)) >= 0x40u) break;
      pos += 3;
    }
    // If any three-byte sequence was taken, control goes back to the loop head, because the byte
    // now at pos may be ASCII.
    if (pos != runStart) continue;
    // Starting at C2 excludes the overlong leads C0 and C1, so any two-byte pair that passes here
    // is valid.
    if (c >= 0xC2 && c <= 0xDF && pos + 1 < n && (b[pos + 1] & 0xC0) == 0x80) {
      pos += 2;
      continue;
    }
    size_t before = pos;
    // Four-byte sequences, E0 and ED leads, and anything malformed end up here.
    char32_t cp = decodeOne(s, pos);
    // A genuine U+FFFD takes three bytes; a one-byte advance means a bad sequence.
    if (cp == 0xFFFD && pos - before == 1) return false;
  }
  return true;
}

static size_t unitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Example "a😀": 'a' counts 1 and U+1F600 counts 2, giving 3. Each bad byte counts 1.
size_t length(std::string_view s) {
  size_t pos = 0, n = 0;
  while (pos < s.size()) n += unitsOf(decodeOne(s, pos));
  return n;
}

std::u16string fromUtf8(std::string_view s) {
  std::u16string out;
  // There are never more UTF-16 units than UTF-8 bytes, so this reserve covers the whole result.
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp = decodeOne(s, pos);
    if (cp >= 0x10000) {
      // Example U+1F600: subtracting 0x10000 leaves 0xF600, giving the high unit 0xD800 + 0x3D =
      // 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (isHighSurrogate(c) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
      // Reverses the split: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

size_t byteOffset(std::string_view s, size_t units) {
  size_t pos = 0, n = 0;
  while (pos < s.size() && n < units) {
    size_t before = pos;
    size_t u = unitsOf(decodeOne(s, pos));
    // Example "😀b" with units 1: the emoji spans units 0–1, so the result is byte 0, not 4.
    if (n + u > units) return before;  // inside a pair: the pair's start
    n += u;
  }
  return pos;
}

size_t unitOffset(std::string_view s, size_t bytes) {
  size_t pos = 0, n = 0;
  while (pos < s.size() && pos < bytes) n += unitsOf(decodeOne(s, pos));
  return n;
}

std::string substring(std::string_view s, size_t location, size_t len) {
  std::string out;
  size_t pos = 0, n = 0;
  // location + len is saturated to SIZE_MAX instead of wrapping, so a huge length simply means "to
  // the end".
  size_t end = len > static_cast<size_t>(-1) - location ? static_cast<size_t>(-1) : location + len;
  while (pos < s.size() && n < end) {
    size_t before = pos;
    char32_t cp = decodeOne(s, pos);
    size_t u = unitsOf(cp);
    // A code point is copied only if it lies wholly inside [location, end). With "😀b", location 1
    // skips the emoji and yields "b"; end 1 yields "".
    if (n >= location && n + u <= end) {
      // Valid sequences are copied as they are; bad bytes become U+FFFD.
      if (cp == 0xFFFD && pos - before == 1) appendUtf8(out, cp);
      else out.append(s.substr(before, pos - before));
    }
    n += u;
  }
  return out;
}

std::string prefix(std::string_view s, size_t units) { return substring(s, 0, units); }

std::string suffixFrom(std::string_view s, size_t location) {
  // Makes end exactly SIZE_MAX without overflow, so the copy runs to the end of the text.
  return substring(s, location, static_cast<size_t>(-1) - location);
}

char16_t unitAt(std::string_view s, size_t index) {
  size_t pos = 0, n = 0;
  while (pos < s.size()) {
    char32_t cp = decodeOne(s, pos);
    if (cp >= 0x10000) {
      // For a code point above U+FFFF, index n gives its high surrogate and n + 1 its low one,
      // computed as in fromUtf8.
      if (n == index) return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      if (n + 1 == index) return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      n += 2;
    } else {
      if (n == index) return static_cast<char16_t>(cp);
      n += 1;
    }
  }
  return 0;
}

}  // namespace ns::utf16

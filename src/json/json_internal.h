// What the JSON parser and writer share: the UTF-8 sequence check and message formatting.
// Internal to the codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jc::detail {

// Code points the codec never accepts in a string: zero, surrogates, U+FDD0 to U+FDEF and every
// value whose low 16 bits are FFFE or FFFF.
inline bool isIllegalCodePoint(char32_t cp) {
  return cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
         (cp & 0xFFFE) == 0xFFFE || cp > 0x10FFFF;
}

// Length that a lead byte announces; 1 for bytes that cannot lead a sequence.
inline size_t sequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

enum class Utf8Check { Ok, Illegal, EndOfBuffer };

// Checks the multi-byte sequence at p (p[0] >= 0x80), with `available` bytes readable. On Ok,
// cp and length describe it. EndOfBuffer means the input stopped inside an otherwise sound prefix.
// Noncharacters are refused unless allowNoncharacters (well-formed text may hold them).
inline Utf8Check checkSequence(const uint8_t* p, size_t available, char32_t& cp, size_t& length,
                               bool allowNoncharacters = false) {
  uint8_t lead = p[0];
  if (lead < 0xC2 || lead > 0xF4) return Utf8Check::Illegal;
  length = sequenceLength(lead);
  uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
  switch (lead) {
    case 0xE0: low = 0xA0; break;
    case 0xED: high = 0x9F; break;
    case 0xF0: low = 0x90; break;
    case 0xF4: high = 0x8F; break;
    default: break;
  }
  cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    if (i >= available) return Utf8Check::EndOfBuffer;
    uint8_t b = p[i];
    uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return Utf8Check::Illegal;
    cp = (cp << 6) | (b & 0x3F);
  }
  return !allowNoncharacters && isIllegalCodePoint(cp) ? Utf8Check::Illegal : Utf8Check::Ok;
}

// Bytes a replaced bad sequence covers: the lead byte and the continuation bytes right after it,
// at most as many as the lead byte announces.
inline size_t replacedSpan(const uint8_t* p, size_t available) {
  size_t span = 1, want = sequenceLength(p[0]);
  while (span < want && span < available && (p[span] & 0xC0) == 0x80) ++span;
  return span;
}

// printf-style formatting into a string of any length.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace jc::detail

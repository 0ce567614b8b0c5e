// UTF-16 views of UTF-8 strings. Every length, index or limit that the system counts in
// characters counts UTF-16 code units, as the platform's strings do. Cuts never split a surrogate
// pair: a boundary that falls inside a pair moves so that the half is left out.
//
// Invalid UTF-8 converts as U+FFFD for each bad byte, so conversions never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ns::utf16 {

// A range of UTF-16 code units, as the platform's NSRange.
struct Range {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  friend bool operator==(const Range&, const Range&) = default;
};

// The marker of "not found" in a Range location.
inline constexpr size_t kNotFound = static_cast<size_t>(-1);

bool isValidUtf8(std::string_view text);
// Length in UTF-16 code units.
size_t length(std::string_view utf8);
std::u16string fromUtf8(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

// The code units [location, location+length) of text, clamped to its length. A start inside a
// surrogate pair moves past the pair, an end inside one moves before it.
std::string substring(std::string_view utf8, size_t location, size_t length);
inline std::string substring(std::string_view utf8, Range r) { return substring(utf8, r.location, r.length); }
// The first `units` code units, never ending on half a pair.
std::string prefix(std::string_view utf8, size_t units);
// From code unit `location` to the end.
std::string suffixFrom(std::string_view utf8, size_t location);

// The code unit at index, or 0 past the end.
char16_t unitAt(std::string_view utf8, size_t index);
// Byte offset in utf8 of the code point that holds UTF-16 index `units` (the end when past it).
size_t byteOffset(std::string_view utf8, size_t units);
// UTF-16 index of byte offset `bytes` (which must start a code point).
size_t unitOffset(std::string_view utf8, size_t bytes);

// Decodes one code point at bytes [pos, ...) advancing pos; returns U+FFFD for a bad sequence
// (advancing one byte).
char32_t decodeOne(std::string_view utf8, size_t& pos);
void appendUtf8(std::string& out, char32_t codePoint);

inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace ns::utf16

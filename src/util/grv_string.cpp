/*
 * Text helpers over the platform's digest, Base64 and UTF-8 decoding utilities; no function keeps
 * state, and each stands on its own. The two digests hash only the bytes before any zero byte and
 * hex-encode the result. Trimming walks the text one code point at a time. Base64 decoding refuses
 * a result that is not valid UTF-8, and isBlank reuses stringByTrim.
 */
#include "src/util/grv_string.h"

#include <unicode/uchar.h>

#include "platform/foundation/data.h"
#include "platform/foundation/utf16.h"
#include "platform/security/base64.h"
#include "platform/security/digest.h"
#include "src/util/base64.h"

namespace GRVString {
namespace {

// The digested bytes end at the first zero byte, as a C string would: stored entry names were
// made that way and must keep matching.
std::string_view untilZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// The listed controls and separators are tested first because Unicode files them as controls or as
// line and paragraph separators, so the U_SPACE_SEPARATOR test alone would miss them.
bool isSpaceOrLineBreak(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
      return true;
    default:
      return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
  }
}

}  // namespace

std::string stringByMD5Hash(std::string_view text) { return ns::hexString(sec::md5(untilZero(text))); }

std::string stringBySha1Hash(std::string_view text) { return ns::hexString(sec::sha1(untilZero(text))); }

std::string stringByTrim(std::string_view text) {
  // begin starts at size() to mark that no kept character has been seen, and end starts at 0, so
  // an empty or all-space text gives begin >= end and returns "". For " ab ", begin becomes 1 and
  // end 3, which gives "ab".
  size_t begin = text.size();
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    // decodeOne moves pos past one code point, so start..pos is that character's byte span. end is
    // set only after a kept character, so trailing spaces never move it.
    if (!isSpaceOrLineBreak(ns::utf16::decodeOne(text, pos))) {
      if (begin == text.size()) begin = start;
      end = pos;
    }
  }
  if (begin >= end) return "";
  return std::string(text.substr(begin, end - begin));
}

std::string stringByBase64Encode(std::string_view text) {
  return Base64::wrapLines(sec::base64::encode(text), 64);
}

std::optional<std::string> stringByBase64Decode(std::string_view text) {
  auto data = sec::base64::decodeSkippingUnknown(text);
  if (!data) return std::nullopt;
  std::string decoded = ns::stringFromData(*data);
  if (!ns::utf16::isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

std::string stringByURLEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Reading bytes as unsigned char keeps c >> 4 within 0..15 for bytes of 0x80 and above. A space
  // becomes "%20" and "é" (bytes C3 A9) becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (kept) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool isBlank(std::string_view text) { return stringByTrim(text).empty(); }

bool contains(std::string_view text, std::string_view part) {
  // An empty part is ruled out first because find("") returns 0 and would report a match.
  return !part.empty() && text.find(part) != std::string_view::npos;
}

}  // namespace GRVString

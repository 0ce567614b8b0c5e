/*
 * Encodes bytes as standard base64 text with '=' padding, and decodes base64 text back to bytes.
 * Both use the same 64-character alphabet; a table built at compile time maps each character back
 * to its 6-bit value. Decoding skips every character outside the alphabet, padding included, and
 * packs four values into three bytes.
 */
#include "platform/security/base64.h"

#include <array>

namespace sec::base64 {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Alphabet characters map to their index; every other byte maps to -1.
constexpr std::array<int8_t, 256> makeReverse() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kReverse = makeReverse();

}  // namespace

std::string encode(std::span<const uint8_t> bytes) {
  std::string out;
  // Four characters for each started group of three bytes.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  // One or two leftover bytes give two or three characters plus padding. Example: 5 bytes give 4 +
  // 4 = 8 characters.
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<ns::Data> decodeSkippingUnknown(std::string_view text) {
  ns::Data out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t group = 0;
  int count = 0;
  for (char c : text) {
    const int8_t value = kReverse[static_cast<uint8_t>(c)];
    // Characters outside the alphabet, such as '=' or white space, are skipped without error.
    if (value < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      out.push_back(static_cast<uint8_t>(group >> 8));
      out.push_back(static_cast<uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // Four values were not completed. One value holds only 6 bits, too few for a byte, so decoding
  // fails. Two values give one byte and three give two; the low bits left over are dropped.
  // Example: 7 alphabet characters give 3 + 2 = 5 bytes.
  switch (count) {
    case 1:
      return std::nullopt;
    case 2:
      out.push_back(static_cast<uint8_t>(group >> 4));
      break;
    case 3:
      out.push_back(static_cast<uint8_t>(group >> 10));
      out.push_back(static_cast<uint8_t>(group >> 2));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace sec::base64

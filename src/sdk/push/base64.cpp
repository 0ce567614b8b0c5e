/*
 * Encodes bytes as base64 in the standard or the web-safe alphabet and decodes such text strictly,
 * returning nullopt rather than partial data on any malformed input. Each public method only picks
 * alphabet, padding and input form before calling the shared encode or decode. The standard
 * encoders always pad while the web-safe ones leave padding to the caller; decoding demands
 * padding only in the standard alphabet.
 */
#include "src/sdk/push/base64.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/security/base64.h"

namespace cpush {

namespace {

using Table = std::array<int8_t, 256>;

// Maps each byte to its position in alphabet, or -1 when it is no symbol: 'A' maps to 0, and '/'
// in the standard table to 63.
constexpr Table makeTable(std::string_view alphabet) {
  Table table{};
  table.fill(-1);
  for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr Table kStandard = makeTable("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr Table kWebSafe = makeTable("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

constexpr bool isWhitespace(uint8_t byte) {
  return (byte >= 9 && byte <= 13) || byte == 32 || byte == 160 || byte == 255;
}

// A null pointer gives an empty span whatever length says, which encode then turns into nullopt.
std::span<const uint8_t> bytesOf(const void* bytes, size_t length) {
  if (!bytes) return {};
  return {static_cast<const uint8_t*>(bytes), length};
}

// Both alphabets share the standard encoder; the web-safe one swaps its two symbols afterwards.
std::optional<std::string> encode(std::span<const uint8_t> bytes, bool webSafe, bool padded) {
  // Empty input, a null pointer included, gives nullopt rather than an empty string.
  if (bytes.empty()) return std::nullopt;
  std::string text = sec::base64::encode(bytes);
  if (webSafe) {
    for (char& c : text) {
      if (c == '+') c = '-';
      if (c == '/') c = '_';
    }
  }
  // Unpadded output drops the trailing '=' characters, so "QQ==" becomes "QQ".
  if (!padded) {
    while (!text.empty() && text.back() == '=') text.pop_back();
  }
  return text;
}

std::optional<ns::Data> asData(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return ns::dataFromString(*text);
}

std::optional<ns::Data> decode(std::span<const uint8_t> input, const Table& table, bool requirePadding) {
  size_t i = 0;
  // Input ends at its length or at a zero byte.
  auto atEnd = [&] { return i >= input.size() || input[i] == 0; };
  ns::Data out;
  uint32_t bits = 0;
  int symbols = 0;  // in the current group of four
  bool padded = false;
  while (!atEnd()) {
    uint8_t byte = input[i++];
    // Whitespace anywhere, even between the two '=' of padding, is skipped.
    if (isWhitespace(byte)) continue;
    if (byte == '=') {
      // '=' is legal only after two or three symbols of a group: two need "==", three a single
      // '=', and only whitespace may follow, so "QQ=" fails.
      if (symbols < 2) return std::nullopt;
      if (symbols == 2) {
        while (!atEnd() && isWhitespace(input[i])) ++i;
        if (atEnd() || input[i] != '=') return std::nullopt;
        ++i;
      }
      for (; !atEnd(); ++i) {
        if (!isWhitespace(input[i])) return std::nullopt;
      }
      padded = true;
      break;
    }
    int8_t symbol = table[byte];
    // Any byte outside the table's alphabet, including the other alphabet's last two symbols,
    // rejects the whole input.
    if (symbol < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(symbol);
    // Four 6-bit symbols make 24 bits, written out as three bytes, high byte first.
    if (++symbols == 4) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      symbols = 0;
    }
  }
  if (symbols > 0) {
    // One leftover symbol can never form a byte; two or three are accepted unpadded only when
    // requirePadding is false, as in the web-safe decoders.
    if (!padded && (requirePadding || symbols == 1)) return std::nullopt;
    // Two symbols carry one byte and four spare bits, three carry two bytes and two spare bits;
    // spare bits that are set mean the text was not made by an encoder.
    const int spare = symbols == 2 ? 4 : 2;
    if (bits & ((1u << spare) - 1)) return std::nullopt;
    // For "QQ==" bits is 16·64 + 16 = 1040; its low four bits are 0, and 1040 >> 4 = 65 is the
    // single byte out.
    bits >>= spare;
    if (symbols == 3) out.push_back(static_cast<uint8_t>(bits >> 8));
    out.push_back(static_cast<uint8_t>(bits));
  }
  // Input with no symbols, such as empty or all whitespace, gives nullopt.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::span<const uint8_t>> asciiBytes(std::string_view text) {
  for (char c : text) {
    // Text with any byte above 0x7F is refused before decoding, so the whitespace bytes above 0x7F
    // are only ever skipped by the Data and raw-byte decoders.
    if (static_cast<uint8_t>(c) >= 0x80) return std::nullopt;
  }
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

std::optional<ns::Data> Base64::encodeData(const ns::Data& data) { return asData(encode(data, false, true)); }

std::optional<ns::Data> Base64::encodeBytes(const void* bytes, size_t length) {
  return asData(encode(bytesOf(bytes, length), false, true));
}

std::optional<std::string> Base64::stringByEncodingData(const ns::Data& data) { return encode(data, false, true); }

std::optional<std::string> Base64::stringByEncodingBytes(const void* bytes, size_t length) {
  return encode(bytesOf(bytes, length), false, true);
}

// The standard decoders require padding, unlike the web-safe ones below.
std::optional<ns::Data> Base64::decodeData(const ns::Data& data) { return decode(data, kStandard, true); }

std::optional<ns::Data> Base64::decodeBytes(const void* bytes, size_t length) {
  return decode(bytesOf(bytes, length), kStandard, true);
}

std::optional<ns::Data> Base64::decodeString(std::string_view text) {
  auto bytes = asciiBytes(text);
  if (!bytes) return std::nullopt;
  return decode(*bytes, kStandard, true);
}

std::optional<ns::Data> Base64::webSafeEncodeData(const ns::Data& data, bool padded) {
  return asData(encode(data, true, padded));
}

std::optional<ns::Data> Base64::webSafeEncodeBytes(const void* bytes, size_t length, bool padded) {
  return asData(encode(bytesOf(bytes, length), true, padded));
}

std::optional<std::string> Base64::stringByWebSafeEncodingData(const ns::Data& data, bool padded) {
  return encode(data, true, padded);
}

std::optional<std::string> Base64::stringByWebSafeEncodingBytes(const void* bytes, size_t length, bool padded) {
  return encode(bytesOf(bytes, length), true, padded);
}

std::optional<ns::Data> Base64::webSafeDecodeData(const ns::Data& data) { return decode(data, kWebSafe, false); }

std::optional<ns::Data> Base64::webSafeDecodeBytes(const void* bytes, size_t length) {
  return decode(bytesOf(bytes, length), kWebSafe, false);
}

std::optional<ns::Data> Base64::webSafeDecodeString(std::string_view text) {
  auto bytes = asciiBytes(text);
  if (!bytes) return std::nullopt;
  return decode(*bytes, kWebSafe, false);
}

}  // namespace cpush

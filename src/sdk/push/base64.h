// cpush::Base64: the push kit's Base64 in the RFC 4648 standard alphabet ("+/", always padded)
// and the web-safe one ("-_", padding as asked), with strict decoding.
//
// Decoding reads up to the length or the first zero byte, skips the whitespace bytes 9-13, 32,
// 160 and 255 anywhere, and fails whole on a byte outside the alphabet, on misplaced or missing
// "=" (the standard decoder requires padding; the web-safe one takes it or leaves it), on anything
// but whitespace after the padding, and on leftover low bits that are not zero. Empty input, and
// input that would give no bytes, is a failure (nullopt) both ways.
//
// Stateless and thread-safe. Separate from the application's Base64 helpers (src/util), which
// are lenient and wrap lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"

namespace cpush {

class Base64 {
 public:
  static std::optional<ns::Data> encodeData(const ns::Data& data);
  static std::optional<ns::Data> encodeBytes(const void* bytes, size_t length);
  static std::optional<std::string> stringByEncodingData(const ns::Data& data);
  static std::optional<std::string> stringByEncodingBytes(const void* bytes, size_t length);

  static std::optional<ns::Data> decodeData(const ns::Data& data);
  static std::optional<ns::Data> decodeBytes(const void* bytes, size_t length);
  // Text with a byte outside ASCII gives nullopt.
  static std::optional<ns::Data> decodeString(std::string_view text);

  static std::optional<ns::Data> webSafeEncodeData(const ns::Data& data, bool padded);
  static std::optional<ns::Data> webSafeEncodeBytes(const void* bytes, size_t length, bool padded);
  static std::optional<std::string> stringByWebSafeEncodingData(const ns::Data& data, bool padded);
  static std::optional<std::string> stringByWebSafeEncodingBytes(const void* bytes, size_t length, bool padded);

  static std::optional<ns::Data> webSafeDecodeData(const ns::Data& data);
  static std::optional<ns::Data> webSafeDecodeBytes(const void* bytes, size_t length);
  static std::optional<ns::Data> webSafeDecodeString(std::string_view text);
};

}  // namespace cpush

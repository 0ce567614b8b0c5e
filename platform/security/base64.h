// sec Base64: the RFC 4648 standard alphabet ("A-Z a-z 0-9 + /") with "=" padding, the primitive
// under every Base64 codec of the system. Stateless and thread-safe; decoding never reads or
// allocates beyond what its input implies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"

namespace sec::base64 {

// One line, 4 × ceil(n / 3) characters, "=" for each missing byte of the last group.
std::string encode(std::span<const uint8_t> bytes);
inline std::string encode(std::string_view text) {
  return encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Decodes after skipping every character outside the alphabet, "=" included (so line breaks,
// blanks and padding anywhere are ignored). A last group of two or three characters gives one or
// two bytes; a single left-over character cannot hold a byte and fails the whole decode. The empty
// text (or one of skipped characters only) gives empty data.
std::optional<ns::Data> decodeSkippingUnknown(std::string_view text);

}  // namespace sec::base64

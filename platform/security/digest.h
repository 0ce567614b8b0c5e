// sec digests: one-shot message digests of a run of bytes. Stateless and thread-safe; they cannot
// fail for inputs that fit in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/foundation/data.h"

namespace sec {

// The 16-byte MD5 digest.
ns::Data md5(std::span<const uint8_t> bytes);
inline ns::Data md5(std::string_view text) {
  return md5(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The 20-byte SHA-1 digest.
ns::Data sha1(std::span<const uint8_t> bytes);
inline ns::Data sha1(std::string_view text) {
  return sha1(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace sec

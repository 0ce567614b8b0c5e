/*
 * Builds random version-4 identifiers from the current ns::Random and converts them to and from
 * the 36-character hyphenated hex form. The constructor fills sixteen bytes from four 32-bit draws
 * and then forces the version and variant bits. fromString accepts any 32 hex digits in the right
 * layout and does not check those bits.
 */
#include "platform/foundation/uuid.h"

#include <cstdio>

#include "platform/foundation/random.h"

namespace ns {

UUID::UUID() {
  auto random = Random::current();
  for (size_t i = 0; i < bytes_.size(); i += 4) {
    uint32_t word = random->next32();
    // Each word fills four bytes, lowest byte first.
    for (size_t j = 0; j < 4; ++j) bytes_[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // The high nibble of byte 6 becomes 4; the top two bits of byte 8 become 10.
  bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::string UUID::UUIDString() const {
  // 36 characters plus the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes_[0],
                bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7], bytes_[8], bytes_[9],
                bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14], bytes_[15]);
  return text;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    // Hyphens sit at offsets 8, 13, 18 and 23. The 36-character check means exactly 32 digits
    // remain, filling all 16 bytes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int value = 0;
    for (int k = 0; k < 2; ++k, ++i) {
      char c = text[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes[byte++] = static_cast<uint8_t>(value);
  }
  return UUID(bytes);
}

}  // namespace ns

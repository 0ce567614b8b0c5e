// ns::UUID: a random (version 4) universally unique identifier and its text, the 36-character
// upper-case form with hyphens ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
//
// Values: copyable, immutable. The bits come from ns::Random, so a test that fixes the random
// source fixes the identifiers. Threads: any. Parsing a malformed text gives nullopt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

class UUID {
 public:
  // A new random identifier.
  UUID();
  explicit UUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
  // Reads the 36-character form in either letter case; nullopt when it is not one.
  static std::optional<UUID> fromString(std::string_view text);

  const std::array<uint8_t, 16>& bytes() const { return bytes_; }
  std::string UUIDString() const;

  friend bool operator==(const UUID&, const UUID&) = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace ns

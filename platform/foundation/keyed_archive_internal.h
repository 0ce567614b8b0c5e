// Names and helpers shared by the keyed archiver and unarchiver; not part of the public API.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace ns::archive_detail {

inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr int64_t kArchiveVersion = 100000;
inline constexpr const char* kRootKey = "root";
inline constexpr const char* kNullName = "$null";

// Keys the coder's callers choose must not collide with "$class" and the other keys of the
// layout: one that starts with "$" is stored with a second "$" in front.
inline std::string escapeKey(std::string_view key) {
  std::string out;
  if (!key.empty() && key[0] == '$') out += '$';
  out += key;
  return out;
}

// The object's depth limit, shared by both directions so that whatever is written can be read.
inline constexpr size_t kMaxObjectDepth = 256;

ErrorPtr coderError(int64_t code, const std::string& reason);

}  // namespace ns::archive_detail

// Texts of the models in keyed archives: an absent text is a nil object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/keyed_archiver.h"

namespace qm_archive {

inline void encodeText(ns::KeyedArchiver& coder, const std::optional<std::string>& text, std::string_view key) {
  coder.encodeObject(text ? ns::Value(*text) : ns::Value(), key);
}

// Anything but a string under key reads as absent.
inline std::optional<std::string> decodeText(ns::KeyedUnarchiver& coder, std::string_view key) {
  const ns::Value value = coder.decodeObjectForKey(key);
  if (const std::string* text = value.asString()) return *text;
  return std::nullopt;
}

}  // namespace qm_archive

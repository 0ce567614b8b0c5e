// Building script text from outside values. Every value put between the quotes of a script
// command goes through literal(), so a reply holding a quote, a backslash or a line break reaches
// the script as the same text instead of breaking the command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pemo_script {

// text escaped for the inside of a single- or double-quoted script string: quotes, backslash,
// line breaks, U+2028, U+2029 and other control characters as escapes; bytes that are not UTF-8
// as U+FFFD.
std::string literal(std::string_view text);

// A value as script text: literal() between single quotes, or null for a missing one, so the
// script never holds the text of a missing object.
inline std::string quotedOrNull(const std::optional<std::string>& value) {
  return value ? "'" + literal(*value) + "'" : "null";
}

// JSON text made safe to insert as a script expression: U+2028 and U+2029, which JSON allows raw
// in strings and script does not, as escapes.
std::string jsonExpression(std::string_view json);

// "%f" of value (six decimals), as the commands that carry numbers write them.
std::string decimal(double value);

}  // namespace pemo_script

// Base64: the system's Base64 helpers on data and on text, with optional line wrapping.
//
// Standard alphabet with "=" padding. Encoded lines are joined by CR LF, with none after the last.
// Decoding skips every character outside the alphabet (line breaks, blanks and "=" included).
// Stateless and thread-safe; bad input gives an empty result, never an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/data.h"

namespace Base64 {

// On data.

// The decoded bytes; empty for an empty text, a text that does not decode, or no bytes at all.
std::optional<ns::Data> dataWithBase64EncodedString(std::string_view text);
// Empty for empty data. Width 0, or a text that fits in the width, gives one line; widths 64 and
// 76 give lines of exactly that length; any other width is rounded down to a multiple of 4 (so
// widths 1 to 3 give one line).
std::optional<std::string> base64EncodedStringWithWrapWidth(const ns::Data& data, size_t wrapWidth);
std::optional<std::string> base64EncodedString(const ns::Data& data);

// On text (UTF-8).

// The decoded bytes as text; empty when they do not decode or are not UTF-8.
std::optional<std::string> stringWithBase64EncodedString(std::string_view text);
// The text's UTF-8 bytes encoded as for data.
std::optional<std::string> base64EncodedStringWithWrapWidth(std::string_view text, size_t wrapWidth);
std::optional<std::string> base64EncodedString(std::string_view text);
std::optional<std::string> base64DecodedString(std::string_view text);
std::optional<ns::Data> base64DecodedData(std::string_view text);

// The same wrapping applied to an already encoded single line.
std::string wrapLines(std::string_view line, size_t wrapWidth);

}  // namespace Base64

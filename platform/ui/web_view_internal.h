// Shared by the web view's sources only.
#pragma once

#include <cstddef>
#include <string>

namespace ui::web_view_internal {

// The page's document, in script (web_view_document.cpp).
extern const char* const kDocumentScript;

// Text from the script engine as UTF-8: surrogate pairs written as two three-byte sequences
// become one four-byte sequence; lone surrogates and bytes that are not UTF-8 become U+FFFD.
std::string engineTextToUtf8(const char* text, size_t length);

}  // namespace ui::web_view_internal

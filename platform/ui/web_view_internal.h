// Shared by the web view's sources only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui::web_view_internal {

// The page's document, in script (web_view_document.cpp).
extern const char* const kDocumentScript;

// Text from the script engine as UTF-8: surrogate pairs written as two three-byte sequences
// become one four-byte sequence; lone surrogates and bytes that are not UTF-8 become U+FFFD.
std::string engineTextToUtf8(const char* text, size_t length);

// One block of a page's readable text: a heading (level 1 to 6) or a paragraph (level 0), its
// white space collapsed, a line break kept as "\n".
struct TextBlock {
  int level = 0;
  std::string text;
};

// The headings and paragraphs of markup in order (web_view_text.cpp): entities decoded, what
// scripts, styles and the head hold left out, the whole cut at a size a screen could never show.
std::vector<TextBlock> readableText(std::string_view markup);

}  // namespace ui::web_view_internal

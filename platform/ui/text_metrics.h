// Text measurement by the kit's deterministic font model: each character's advance is a fixed
// fraction of the point size by its class (wide CJK and full-width forms 1 em, upper-case 0.65,
// digits 0.56, lower-case 0.5, space 0.25, narrow punctuation 0.28, other ASCII 0.5, zero-width
// marks 0, anything else 0.6), 5 % wider in a bold font; lines are the font's line height.
//
// Sizes are rounded up to whole points, as the platform's measurements are. Pure functions,
// thread-safe. Invalid UTF-8 measures as replacement characters; nothing fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/font.h"

namespace ui {

enum class LineBreakMode {
  WordWrap = 0,
  CharWrap = 1,
  Clip = 2,
  TruncateHead = 3,
  TruncateTail = 4,
  TruncateMiddle = 5,
};

// The advance of one character (not rounded).
double advanceOf(char32_t character, const Font& font);
// The width of a line of text (not rounded; line breaks are measured as nothing).
double widthOfText(std::string_view text, const Font& font);

// Each line of text (split at line breaks) on one line: the widest line's width by the number of
// lines times the line height. Empty text is zero by zero.
gfx::Size sizeOfText(std::string_view text, const Font& font);

// Lines broken to fit width (words kept whole where they fit, else broken by character; a
// width of zero or less means no limit). maxLines 0 means no limit.
std::vector<std::string> wrapText(std::string_view text, const Font& font, double width, size_t maxLines = 0);

// The size of text wrapped to constraint's width, at most as high as constraint's height holds
// whole lines (a height of zero or less means no limit), and at most maxLines lines.
gfx::Size boundingSizeOfText(std::string_view text, const Font& font, gfx::Size constraint, size_t maxLines = 0);

}  // namespace ui

// Text measurement by the kit's deterministic font model. This table is the one place that says
// how wide text is; tests compute expected sizes from it by hand.
//
// Each character's advance is a fixed fraction of the point size (em) by its class:
//   wide: CJK ideographs and syllables, kana, Hangul, full-width forms and CJK
//     punctuation, emoji (U+1F300-U+1FAFF)                                  1.0
//   upper-case Latin A-Z                                                    0.65
//   digits 0-9                                                              0.56
//   lower-case Latin a-z                                                    0.5
//   space and no-break space                                                0.25
//   narrow punctuation . , : ; ' ! |                                        0.28
//   other ASCII                                                             0.5
//   zero width: controls, line breaks, zero-width space and joiners, U+FEFF,
//     combining marks U+0300-U+036F, variation selectors                    0
//   anything else                                                           0.6
// A bold font is 5 % wider. Vertical metrics (ascender, descender, leading, line height) are the
// font's (font.h). Where characters form one glyph (a letter and its marks, emoji sequences) the
// glyph is as wide as its first character (typesetter.h).
//
// Sizes from sizeOfText and boundingSizeOfText are rounded up to whole points, as the platform's
// measurements are. Pure functions, thread-safe. Invalid UTF-8 measures as replacement
// characters; nothing fails. Lines are broken by the typesetter's rules (typesetter.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/font.h"

namespace ui {

// The platform's text alignments (left 0, centre 1, right 2, justified 3, natural 4).
enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode {
  WordWrap = 0,
  CharWrap = 1,
  Clip = 2,
  TruncateHead = 3,
  TruncateTail = 4,
  TruncateMiddle = 5,
};

// Whether the character is of the wide class (CJK, full-width, emoji).
bool isWideCharacter(char32_t character);

// The advance of one character (not rounded).
double advanceOf(char32_t character, const Font& font);
// The width of a line of text (not rounded; line breaks are measured as nothing).
double widthOfText(std::string_view text, const Font& font);

// Each line of text (split at line breaks) on one line: the widest line's width by the number of
// lines times the line height. Empty text is zero by zero.
gfx::Size sizeOfText(std::string_view text, const Font& font);

// Lines broken to fit width (words kept whole where they fit, else broken by character; a
// width of zero or less means no limit), without their trailing spaces and line breaks. Text that
// ends with a line break has an empty last line. maxLines 0 means no limit.
std::vector<std::string> wrapText(std::string_view text, const Font& font, double width, size_t maxLines = 0);

// The size of text wrapped to constraint's width, at most as high as constraint's height holds
// whole lines (a height of zero or less means no limit), and at most maxLines lines.
gfx::Size boundingSizeOfText(std::string_view text, const Font& font, gfx::Size constraint, size_t maxLines = 0);

}  // namespace ui

// Measuring strings as the platform's string-drawing calls do: one line in a font, text wrapped
// within a size, and the bounding rectangle of plain or attributed text with drawing options.
// All go through the typesetter and framesetter, so they agree with what labels lay out.
//
// Pure functions, thread-safe; bad UTF-8 measures as replacement characters, and sizes that are
// not positive and finite mean no limit.
#pragma once

#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/text_metrics.h"

namespace ui {

enum class StringDrawingOptions : unsigned {
  None = 0,
  // Lay the text out in lines from the rectangle's top; without it the text is one line and the
  // rectangle's origin is its baseline.
  UsesLineFragmentOrigin = 1u << 0,
  // Count the fonts' leading in line heights.
  UsesFontLeading = 1u << 1,
  // Glyph bounds instead of typographic ones; the font model has only the latter, so the same.
  UsesDeviceMetrics = 1u << 3,
  // Stop at the height of the size and cut the last line with "…".
  TruncatesLastVisibleLine = 1u << 5,
};
inline StringDrawingOptions operator|(StringDrawingOptions a, StringDrawingOptions b) {
  return static_cast<StringDrawingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The text on one line (line breaks measure as nothing): its width by one line height, rounded up.
gfx::Size sizeWithFont(std::string_view text, const Font& font);
// The text wrapped to size's width, as many whole lines as size's height holds (at least one),
// the last one cut with "…" when lineBreakMode truncates and text is left over. Rounded up; the
// width at most size's width.
gfx::Size sizeWithFont(std::string_view text, const Font& font, gfx::Size size,
                       LineBreakMode lineBreakMode = LineBreakMode::WordWrap);

// The rectangle text needs within size. Not rounded; callers round up as they need.
gfx::Rect boundingRectWithSize(std::string_view text, gfx::Size size, StringDrawingOptions options,
                               const ns::Attributes& attributes);
gfx::Rect boundingRectWithSize(const ns::AttributedString& text, gfx::Size size, StringDrawingOptions options);

}  // namespace ui

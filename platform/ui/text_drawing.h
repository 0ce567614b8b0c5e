// Text drawn the way the kit's deterministic font model lays it out: lines wrapped by
// text_metrics, each visible character a box as wide as most of its advance and as high as the
// font's capitals, standing on the baseline. Enough for a snapshot to show where text is.
//
// Laid-out lines and frames (framesetter.h) draw the same way, run by run.
//
// Pure functions; thread-safe. Invalid UTF-8 draws as replacement characters.
#pragma once

#include <optional>
#include <string_view>

#include "platform/graphics/context.h"
#include "platform/ui/font.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/label.h"

namespace ui {

// The glyph boxes of text laid out in rect: wrapped to its width, as many lines as its height
// holds (at least one) and at most maxLines (0: no limit), each line aligned.
gfx::GlyphRun layoutGlyphs(std::string_view text, const Font& font, const gfx::Rect& rect, TextAlignment alignment,
                           size_t maxLines);

// Draws text in color into context (nothing for empty text).
void drawText(gfx::Context& context, std::string_view text, const Font& font, const gfx::Color& color,
              const gfx::Rect& rect, TextAlignment alignment, size_t maxLines);

// One laid-out line with its baseline origin at (x, baseline), top-down: the glyph boxes of each
// run in the run's colour (or all in color, for a shadow), and underlines where runs ask for them.
void drawLine(gfx::Context& context, const Line& line, double x, double baseline,
              const std::optional<gfx::Color>& color = std::nullopt);

// Every line of frame, the top-left of the frame's rectangle at origin (top-down).
void drawFrame(gfx::Context& context, const Frame& frame, gfx::Point origin);

}  // namespace ui

// The kit's one text drawer: every view that shows text (labels, text fields, text views, bar
// titles, alerts, the view kit's labels) draws through it, so text looks and measures the same
// everywhere. An attributed string is laid out by the framesetter (framesetter.h); each line's
// glyph runs become gfx::GlyphRuns placed in their layout boxes (a bitmap context fills them
// with the real glyphs of the packaged font), over the runs' background colours and under their
// underlines and strike-throughs; a last line cut short is truncated by the line break mode.
//
// Coordinates are the kit's: y grows downwards. Pure functions; thread-safe. Invalid UTF-8
// draws as replacement characters; empty text draws nothing.
#pragma once

#include <optional>
#include <string_view>

#include "platform/graphics/context.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/text_metrics.h"

namespace ui {

// What a drawer adds to the text's own paragraph styles.
struct TextDrawingOptions {
  // 0: as many lines as the rectangle holds.
  size_t maximumNumberOfLines = 0;
  // How the last line is cut when text is left over (the truncating modes add "…"; others cut).
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  // Paints every glyph, underline and strike-through in this colour (a shadow, a highlight).
  std::optional<gfx::Color> color;
};

// The glyphs of one laid-out run, its line's baseline origin at origin (top-down).
gfx::GlyphRun glyphRunOf(const GlyphRun& run, gfx::Point origin);

// One line with its baseline origin at (x, baseline), top-down: backgrounds, glyphs, underlines
// and strike-throughs of each run in the run's colour (or all in color: a shadow, a highlight).
void drawLine(gfx::Context& context, const Line& line, double x, double baseline,
              const std::optional<gfx::Color>& color = std::nullopt);

// Every line of frame, the top-left of the frame's rectangle at origin (top-down).
void drawFrame(gfx::Context& context, const Frame& frame, gfx::Point origin,
               const std::optional<gfx::Color>& color = std::nullopt);

// The frame drawAttributedString draws: the lines that fit rect (at least the first one, so a
// field lower than its font still shows its text), the last one truncated as options say.
Frame layoutAttributedString(const ns::AttributedString& text, const gfx::Rect& rect,
                             const TextDrawingOptions& options = {});

// Draws text laid out in rect; the frame drawn.
Frame drawAttributedString(gfx::Context& context, const ns::AttributedString& text, const gfx::Rect& rect,
                           const TextDrawingOptions& options = {});

// The attributes of text in one font and colour: a paragraph style only when the alignment is
// not left or there is extra line spacing.
ns::Attributes textAttributesOf(const Font& font, const gfx::Color& color, TextAlignment alignment,
                                double lineSpacing = 0);

// The attributed form of plain text as a label shows it.
ns::AttributedString attributedTextOf(std::string_view text, const Font& font, const gfx::Color& color,
                                      TextAlignment alignment, double lineSpacing = 0);

// Every glyph of plain text laid out in rect as a label would, in one run.
gfx::GlyphRun layoutGlyphs(std::string_view text, const Font& font, const gfx::Rect& rect, TextAlignment alignment,
                           size_t maxLines);

// Plain text in one font and colour, laid out in rect.
void drawText(gfx::Context& context, std::string_view text, const Font& font, const gfx::Color& color,
              const gfx::Rect& rect, TextAlignment alignment, size_t maxLines,
              LineBreakMode lineBreakMode = LineBreakMode::WordWrap);

}  // namespace ui

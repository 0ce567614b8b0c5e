/*
 * Turns attributed strings into laid-out frames and paints them. layoutAttributedString asks a
 * Framesetter for lines that fit a rect, retrying with a single line when none fit. drawFrame and
 * drawLine paint each line's backgrounds, glyphs, underlines and strike-throughs at its baseline.
 * glyphRunOf converts a run into the graphics layer's positioned glyphs. The plain-string helpers
 * build attributes from a font, colour and alignment, and route through the same layout.
 */
#include "platform/ui/text_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/utf16.h"
#include "platform/ui/text_attributes.h"

namespace ui {

namespace {

bool isBlank(char32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000 || c == '\t'; }

// Returns only the first code point of the cluster, decoded through UTF-8, or 0 for no units.
char32_t firstCharacter(const std::u16string& units) {
  if (units.empty()) return 0;
  std::string utf8 = ns::utf16::toUtf8(units);
  size_t pos = 0;
  return ns::utf16::decodeOne(utf8, pos);
}

bool flagged(const ns::Attributes& attributes, const char* key) {
  const ns::Value* value = attributes.find(key);
  // Any non-zero number counts as set, so every underline or strike-through style draws the same
  // single line.
  return value && value->int64Value() != 0;
}

std::optional<TruncationType> truncationOf(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead: return TruncationType::Start;
    case LineBreakMode::TruncateMiddle: return TruncationType::Middle;
    case LineBreakMode::TruncateTail: return TruncationType::End;
    default: return std::nullopt;
  }
}

}  // namespace

gfx::GlyphRun glyphRunOf(const GlyphRun& run, gfx::Point origin) {
  gfx::GlyphRun out;
  out.fontSize = run.font.pointSize();
  const double baseline = origin.y - run.baselineOffset;
  for (const Glyph& glyph : run.glyphs) {
    out.text += ns::utf16::toUtf8(glyph.units);
    char32_t c = firstCharacter(glyph.units);
    // The run text keeps every glyph's characters, but zero-width, blank and below-0x20 glyphs get
    // no box.
    if (glyph.advance <= 0 || isBlank(c) || c < 0x20) continue;
    // Each box spans from ascent above to descent below the run's baseline, which is shifted by
    // its baseline offset.
    out.glyphs.push_back({c, gfx::Rect(origin.x + glyph.x, baseline - run.ascent, glyph.advance, run.ascent + run.descent),
                          baseline});
  }
  return out;
}

void drawLine(gfx::Context& context, const Line& line, double x, double baseline,
              const std::optional<gfx::Color>& color) {
  const gfx::Point origin{x, baseline};
  // Backgrounds first, so that no run's box covers a neighbour's glyphs.
  for (const GlyphRun& run : line.glyphRuns()) {
    auto background = colorFromValue(run.attributes.get(kBackgroundColorAttributeName));
    // An override colour also suppresses backgrounds, leaving only the ink colour.
    if (!background || color || run.width <= 0) continue;
    context.saveGState();
    context.setFillColor(*background);
    context.fillRect(gfx::Rect(origin.x + run.x, origin.y - line.ascent(), run.width, line.ascent() + line.descent()));
    context.restoreGState();
  }
  for (const GlyphRun& run : line.glyphRuns()) {
    const gfx::Color ink = color ? *color : foregroundColorOf(run.attributes);
    const double baseline = origin.y - run.baselineOffset;
    context.saveGState();
    context.setFillColor(ink);
    context.drawGlyphs(glyphRunOf(run, origin));
    if (run.width > 0 && flagged(run.attributes, kUnderlineStyleAttributeName)) {
      // Drawn under the same saved state, so the line takes the run's ink colour.
      context.fillRect(gfx::Rect(origin.x + run.x, baseline - run.font.underlinePosition(), run.width,
                                 run.font.underlineThickness()));
    }
    if (run.width > 0 && flagged(run.attributes, kStrikethroughStyleAttributeName)) {
      const double thickness = run.font.underlineThickness();
      // Centred on half the x-height above the baseline. Example: x-height 10 and thickness 1 put
      // its top 5.5 above the baseline.
      context.fillRect(gfx::Rect(origin.x + run.x, baseline - run.font.xHeight() / 2 - thickness / 2, run.width,
                                 thickness));
    }
    context.restoreGState();
  }
}

Frame layoutAttributedString(const ns::AttributedString& text, const gfx::Rect& rect,
                             const TextDrawingOptions& options) {
  Framesetter framesetter(text);
  FrameOptions frameOptions;
  frameOptions.maximumNumberOfLines = options.maximumNumberOfLines;
  frameOptions.truncation = truncationOf(options.lineBreakMode);
  // Laid out at the origin. drawFrame adds the rect's origin later, so a frame can be measured
  // once and drawn anywhere.
  gfx::Rect box(0, 0, rect.width(), rect.height());
  Frame frame = framesetter.createFrame(ns::Range{0, 0}, box, frameOptions);
  if (frame.lines().empty() && text.length() > 0) {
    // Lower than one line: the first line all the same, as the platform draws it (clipped).
    frameOptions.maximumNumberOfLines = 1;
    // NaN replaces the height for the retry, while the width still wraps.
    box.size.height = std::numeric_limits<double>::quiet_NaN();
    frame = framesetter.createFrame(ns::Range{0, 0}, box, frameOptions);
  }
  return frame;
}

void drawFrame(gfx::Context& context, const Frame& frame, gfx::Point origin, const std::optional<gfx::Color>& color) {
  for (size_t i = 0; i < frame.lines().size(); ++i) {
    const gfx::Point at = frame.baselineOrigin(i);
    drawLine(context, frame.lines()[i], origin.x + at.x, origin.y + at.y, color);
  }
}

Frame drawAttributedString(gfx::Context& context, const ns::AttributedString& text, const gfx::Rect& rect,
                           const TextDrawingOptions& options) {
  Frame frame = layoutAttributedString(text, rect, options);
  drawFrame(context, frame, rect.origin, options.color);
  return frame;
}

ns::Attributes textAttributesOf(const Font& font, const gfx::Color& color, TextAlignment alignment,
                                double lineSpacing) {
  ns::Attributes attributes{{kFontAttributeName, fontValue(font)}, {kForegroundColorAttributeName, colorValue(color)}};
  // With Left alignment and no line spacing no style is set, and readers fall back to the default
  // style's Natural alignment.
  if (alignment != TextAlignment::Left || lineSpacing != 0) {
    ParagraphStyle style;
    style.alignment = alignment;
    style.lineSpacing = lineSpacing;
    attributes.set(kParagraphStyleAttributeName, paragraphStyleValue(style));
  }
  return attributes;
}

ns::AttributedString attributedTextOf(std::string_view text, const Font& font, const gfx::Color& color,
                                      TextAlignment alignment, double lineSpacing) {
  return ns::AttributedString(text, textAttributesOf(font, color, alignment, lineSpacing));
}

gfx::GlyphRun layoutGlyphs(std::string_view text, const Font& font, const gfx::Rect& rect, TextAlignment alignment,
                           size_t maxLines) {
  gfx::GlyphRun out;
  out.fontSize = font.pointSize();
  if (text.empty()) return out;
  TextDrawingOptions options;
  options.maximumNumberOfLines = maxLines;
  // The colour does not matter here, since only positions are taken.
  Frame frame = layoutAttributedString(attributedTextOf(text, font, gfx::Color::blackColor(), alignment), rect, options);
  for (size_t i = 0; i < frame.lines().size(); ++i) {
    gfx::Point at = frame.baselineOrigin(i);
    for (const GlyphRun& run : frame.lines()[i].glyphRuns()) {
      // Baseline origins are relative to the frame, so the rect's corner is added to place the
      // glyphs in the caller's space.
      gfx::GlyphRun glyphs = glyphRunOf(run, gfx::Point{rect.minX() + at.x, rect.minY() + at.y});
      out.text += glyphs.text;
      out.glyphs.insert(out.glyphs.end(), glyphs.glyphs.begin(), glyphs.glyphs.end());
    }
  }
  return out;
}

void drawText(gfx::Context& context, std::string_view text, const Font& font, const gfx::Color& color,
              const gfx::Rect& rect, TextAlignment alignment, size_t maxLines, LineBreakMode lineBreakMode) {
  // Empty text draws nothing, even though layout would otherwise retry for a first line.
  if (text.empty()) return;
  TextDrawingOptions options;
  options.maximumNumberOfLines = maxLines;
  options.lineBreakMode = lineBreakMode;
  drawAttributedString(context, attributedTextOf(text, font, color, alignment), rect, options);
}

}  // namespace ui

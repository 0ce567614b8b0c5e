#include "platform/ui/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/utf16.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_metrics.h"

namespace ui {

namespace {
// Glyph boxes cover this share of the advance, so neighbouring characters stay apart.
constexpr double kInk = 0.8;
constexpr double kCapHeight = 0.7;

bool isBlank(const std::u16string& units) {
  if (units.empty()) return true;
  char16_t c = units.front();
  return c == u' ' || c == 0xA0 || c == 0x3000;
}
}  // namespace

gfx::GlyphRun layoutGlyphs(std::string_view text, const Font& font, const gfx::Rect& rect, TextAlignment alignment,
                           size_t maxLines) {
  gfx::GlyphRun run;
  run.text = std::string(text);
  if (text.empty()) return run;
  const double lineHeight = font.lineHeight();
  size_t limit = maxLines;
  if (rect.height() > 0 && std::isfinite(rect.height())) {
    size_t fit = std::max<size_t>(1, static_cast<size_t>(std::floor(rect.height() / lineHeight + 1e-9)));
    limit = limit == 0 ? fit : std::min(limit, fit);
  }
  auto lines = wrapText(text, font, rect.width(), limit);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    double width = widthOfText(line, font);
    double x = rect.minX();
    if (alignment == TextAlignment::Center) x += (rect.width() - width) / 2;
    if (alignment == TextAlignment::Right) x += rect.width() - width;
    double baseline = rect.minY() + static_cast<double>(i) * lineHeight + font.ascender();
    size_t pos = 0;
    while (pos < line.size()) {
      size_t before = pos;
      char32_t c = ns::utf16::decodeOne(line, pos);
      if (pos <= before) pos = before + 1;
      double advance = advanceOf(c, font);
      if (advance > 0 && c != ' ' && c != 0xA0 && c != 0x3000) {
        double height = font.pointSize() * kCapHeight;
        run.boxes.push_back(gfx::Rect(x, baseline - height, advance * kInk, height));
      }
      x += advance;
    }
  }
  return run;
}

void drawText(gfx::Context& context, std::string_view text, const Font& font, const gfx::Color& color,
              const gfx::Rect& rect, TextAlignment alignment, size_t maxLines) {
  if (text.empty()) return;
  context.saveGState();
  context.setFillColor(color);
  context.drawGlyphs(layoutGlyphs(text, font, rect, alignment, maxLines));
  context.restoreGState();
}

void drawLine(gfx::Context& context, const Line& line, double x, double baseline,
              const std::optional<gfx::Color>& color) {
  for (const GlyphRun& run : line.glyphRuns()) {
    const gfx::Color ink = color ? *color : foregroundColorOf(run.attributes);
    const double runBaseline = baseline - run.baselineOffset;
    gfx::GlyphRun glyphs;
    for (const Glyph& glyph : run.glyphs) {
      glyphs.text += ns::utf16::toUtf8(glyph.units);
      if (glyph.advance <= 0 || isBlank(glyph.units)) continue;
      const double height = run.font.capHeight();
      glyphs.boxes.push_back(gfx::Rect(x + glyph.x, runBaseline - height, glyph.advance * kInk, height));
    }
    context.saveGState();
    context.setFillColor(ink);
    context.drawGlyphs(glyphs);
    const ns::Value* underline = run.attributes.find(kUnderlineStyleAttributeName);
    if (underline && underline->int64Value() != 0 && run.width > 0) {
      context.fillRect(gfx::Rect(x + run.x, runBaseline - run.font.underlinePosition(), run.width,
                                 run.font.underlineThickness()));
    }
    context.restoreGState();
  }
}

void drawFrame(gfx::Context& context, const Frame& frame, gfx::Point origin) {
  for (size_t i = 0; i < frame.lines().size(); ++i) {
    const gfx::Point baseline = frame.baselineOrigin(i);
    drawLine(context, frame.lines()[i], origin.x + baseline.x, origin.y + baseline.y);
  }
}

}  // namespace ui

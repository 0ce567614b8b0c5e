#include "platform/ui/text_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/utf16.h"
#include "platform/ui/text_metrics.h"

namespace ui {

namespace {
// Glyph boxes cover this share of the advance, so neighbouring characters stay apart.
constexpr double kInk = 0.8;
constexpr double kCapHeight = 0.7;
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

}  // namespace ui

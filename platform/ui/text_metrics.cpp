/*
 * Implements the font model's measurements: per-character advances from fixed fractions of the
 * point size, single-line and multi-line sizes, and line wrapping. decode turns UTF-8 into code
 * points; advanceOf is summed per line by widthOfText and sizeOfText. wrapText lays the text out
 * with the Framesetter and cuts each line's string range from the UTF-16 units. boundingSizeOfText
 * limits the lines by the constraint's height, then measures the wrapped lines with widthOfText.
 */
#include "platform/ui/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/utf16.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/text_attributes.h"

namespace ui {

bool isWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

namespace {

bool isZeroWidth(char32_t c) {
  return c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF || (c >= 0x0300 && c <= 0x036F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c < 0x20;
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t before = pos;
    char32_t c = ns::utf16::decodeOne(text, pos);
    // Forcing progress by one byte guarantees the loop ends even if decodeOne does not advance.
    if (pos <= before) pos = before + 1;  // never stall on bad input
    out.push_back(c);
  }
  return out;
}

// The small epsilon keeps a float sum such as 17.0000000001 from rounding up to 18.
double roundUp(double v) { return std::ceil(v - 1e-9); }

}  // namespace

double advanceOf(char32_t c, const Font& font) {
  double em;
  if (c == '\n' || c == '\r' || isZeroWidth(c)) {
    em = 0;
  } else if (isWideCharacter(c)) {
    em = 1.0;
  } else if (c == ' ' || c == 0xA0) {
    em = 0.25;
  } else if (c >= 'A' && c <= 'Z') {
    em = 0.65;
  } else if (c >= '0' && c <= '9') {
    em = 0.56;
  } else if (c >= 'a' && c <= 'z') {
    em = 0.5;
  } else if (c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '!' || c == '|') {
    em = 0.28;
  } else if (c < 0x80) {
    em = 0.5;
  } else {
    em = 0.6;
  }
  // Example: 'A' at 17 points is 0.65 × 17 = 11.05; bold makes it 11.6025.
  return em * font.pointSize() * (font.isBold() ? 1.05 : 1.0);
}

double widthOfText(std::string_view text, const Font& font) {
  double width = 0;
  for (char32_t c : decode(text)) width += advanceOf(c, font);
  return width;
}

gfx::Size sizeOfText(std::string_view text, const Font& font) {
  if (text.empty()) return {0, 0};
  double widest = 0, current = 0;
  size_t lines = 1;
  auto chars = decode(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // A CR followed by LF is skipped so the pair counts as a single line break.
    if (c == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      widest = std::max(widest, current);
      current = 0;
      ++lines;
      continue;
    }
    current += advanceOf(c, font);
  }
  widest = std::max(widest, current);
  // Height counts every line, including an empty one after a trailing break: "ab\n" is two lines
  // high.
  return {roundUp(widest), roundUp(font.lineHeight() * static_cast<double>(lines))};
}

std::vector<std::string> wrapText(std::string_view text, const Font& font, double width, size_t maxLines) {
  if (text.empty()) return {std::string()};
  ns::AttributedString string(text, ns::Attributes{{kFontAttributeName, fontValue(font)}});
  Framesetter framesetter(string);
  FrameOptions options;
  options.maximumNumberOfLines = maxLines;
  // Zero, negative or infinite widths all become an unbounded layout width.
  const double limit = width > 0 && std::isfinite(width) ? width : std::numeric_limits<double>::infinity();
  Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, limit, std::numeric_limits<double>::infinity()), options);
  const std::u16string& units = string.units();
  auto isTrailing = [](char16_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
  };
  std::vector<std::string> lines;
  for (const Line& line : frame.lines()) {
    ns::Range r = line.stringRange();
    size_t end = r.end();
    while (end > r.location && isTrailing(units[end - 1])) --end;
    lines.push_back(ns::utf16::toUtf8(std::u16string_view(units).substr(r.location, end - r.location)));
  }
  char16_t last = units.back();
  bool endsWithBreak = last == '\n' || last == '\r' || last == 0x2028 || last == 0x2029 || last == 0x85;
  // A trailing break adds an empty final line only while maxLines still has room.
  if (endsWithBreak && (maxLines == 0 || lines.size() < maxLines)) lines.emplace_back();
  return lines;
}

gfx::Size boundingSizeOfText(std::string_view text, const Font& font, gfx::Size constraint, size_t maxLines) {
  if (text.empty()) return {0, 0};
  size_t limit = maxLines;
  if (constraint.height > 0 && std::isfinite(constraint.height)) {
    // Whole lines that fit the height: 50 high with a line height of 20 gives 2, never fewer than
    // 1; with maxLines 3 the limit is 2.
    size_t fit = static_cast<size_t>(std::floor(constraint.height / font.lineHeight() + 1e-9));
    fit = std::max<size_t>(fit, 1);
    limit = limit == 0 ? fit : std::min(limit, fit);
  }
  auto lines = wrapText(text, font, constraint.width, limit);
  double widest = 0;
  // The width comes from the trimmed lines, so trailing spaces add nothing.
  for (const auto& line : lines) widest = std::max(widest, widthOfText(line, font));
  return {roundUp(widest), roundUp(font.lineHeight() * static_cast<double>(lines.size()))};
}

}  // namespace ui

/*
 * Measures text for the string-drawing calls. The one-line size comes straight from the text's
 * width and the font's line height. Wrapped and bounding-rectangle measurements build an
 * attributed string and lay it out with a framesetter, in a rectangle whose missing or invalid
 * sides become infinite. Line-break mode, truncation and leading are turned into frame options
 * before the frame is made, and the result is read back from the frame's used width and height.
 */
#include "platform/ui/string_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/framesetter.h"
#include "platform/ui/text_attributes.h"

namespace ui {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// Any side that is not positive or not finite becomes infinity, so a size of 0 means no limit
// rather than an empty box: limit(0) and limit(-5) give infinity, limit(120) gives 120.
double limit(double v) { return v > 0 && std::isfinite(v) ? v : kUnlimited; }
// Rounds up to whole points but ignores float noise: 20.0000000001 stays 20 instead of becoming
// 21, while 20.01 becomes 21.
double roundUp(double v) { return std::ceil(v - 1e-9); }
bool has(StringDrawingOptions set, StringDrawingOptions flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

}  // namespace

gfx::Size sizeWithFont(std::string_view text, const Font& font) {
  if (text.empty()) return {0, 0};
  return {roundUp(widthOfText(text, font)), roundUp(font.lineHeight())};
}

gfx::Size sizeWithFont(std::string_view text, const Font& font, gfx::Size size, LineBreakMode lineBreakMode) {
  if (text.empty()) return {0, 0};
  ParagraphStyle style;
  // Truncating modes still wrap by word; only CharWrap changes where lines break, and truncation
  // is set separately in the frame options below.
  style.lineBreakMode = lineBreakMode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
  ns::AttributedString string(text, ns::Attributes{{kFontAttributeName, fontValue(font)},
                                                  {kParagraphStyleAttributeName, paragraphStyleValue(style)}});
  Framesetter framesetter(string);
  FrameOptions options;
  if (lineBreakMode == LineBreakMode::TruncateHead) options.truncation = TruncationType::Start;
  if (lineBreakMode == LineBreakMode::TruncateTail) options.truncation = TruncationType::End;
  if (lineBreakMode == LineBreakMode::TruncateMiddle) options.truncation = TruncationType::Middle;
  gfx::Rect rect(0, 0, limit(size.width), limit(size.height));
  Frame frame = framesetter.createFrame(ns::Range{0, 0}, rect, options);
  if (frame.lines().empty()) {
    // Too low for one line: the platform still measures the first.
    options.maximumNumberOfLines = 1;
    // The retry keeps the width, drops the height limit and allows one line, so the result is that
    // first line's height even when it exceeds size.height.
    frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, rect.size.width, kUnlimited), options);
  }
  // Only the width is clamped to the size; the height is not, so the one-line fallback can report
  // more than was asked.
  return {std::min(roundUp(frame.usedWidth()), limit(size.width)), roundUp(frame.usedHeight())};
}

gfx::Rect boundingRectWithSize(std::string_view text, gfx::Size size, StringDrawingOptions options,
                               const ns::Attributes& attributes) {
  return boundingRectWithSize(ns::AttributedString(text, attributes), size, options);
}

gfx::Rect boundingRectWithSize(const ns::AttributedString& text, gfx::Size size, StringDrawingOptions options) {
  if (text.empty()) return gfx::Rect();
  FrameOptions frameOptions;
  frameOptions.usesFontLeading = has(options, StringDrawingOptions::UsesFontLeading);
  // Without line-fragment origin the text is measured as one line whose origin is the baseline, so
  // the rectangle starts at minus the ascent and trailing spaces are left out of its width.
  if (!has(options, StringDrawingOptions::UsesLineFragmentOrigin)) {
    Line line = Line::withAttributedString(text);
    double leading = frameOptions.usesFontLeading ? line.leading() : 0;
    return gfx::Rect(0, -line.ascent(), line.width() - line.trailingWhitespaceWidth(),
                     line.ascent() + line.descent() + leading);
  }
  // The height stays unlimited unless truncation is asked for, so size.height is ignored
  // otherwise.
  double height = kUnlimited;
  if (has(options, StringDrawingOptions::TruncatesLastVisibleLine)) {
    height = limit(size.height);
    frameOptions.truncation = TruncationType::End;
  }
  Framesetter framesetter(text);
  Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, limit(size.width), height), frameOptions);
  return gfx::Rect(0, 0, frame.usedWidth(), frame.usedHeight());
}

}  // namespace ui

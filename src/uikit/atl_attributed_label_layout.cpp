// ATLAttributedLabel's measuring, hit testing and drawing: where the text sits in the bounds,
// which character lies under a point, and the lines, truncation token, shadows, backgrounds and
// strike-outs drawn into the current context.
//
// The framesetter lays text out with y growing upwards from the bottom of its rectangle, as the
// drawing layer of the platform does; the measurements below keep that frame (so that the
// rounding of the hit test stays as it is) and convert to the kit's y-down coordinates only
// when they draw.
#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"
#include "src/uikit/atl_attributed_label.h"

namespace {

constexpr double kUnlimitedHeight = 100000;
// Wrapped text needs more width than its one-line width suggests; the label measures with this
// allowance before it shrinks fonts.
constexpr double kWrappingAllowance = 1.1557273497909217;  // pi / e
gfx::Size roundUp(gfx::Size size) { return gfx::Size{std::ceil(size.width), std::ceil(size.height)}; }

// The drawn truncation type for the label's line break mode, or nullopt when it does not truncate.
std::optional<ui::TruncationType> truncationFor(ui::LineBreakMode mode, size_t drawnLines) {
  // TruncateHead and TruncateMiddle keep their position only when a single line is drawn. With
  // several lines the last one is cut at its end, so TruncateMiddle with 3 drawn lines gives End.
  switch (mode) {
    case ui::LineBreakMode::TruncateHead:
      return drawnLines == 1 ? ui::TruncationType::Start : ui::TruncationType::End;
    case ui::LineBreakMode::TruncateMiddle:
      return drawnLines == 1 ? ui::TruncationType::Middle : ui::TruncationType::End;
    case ui::LineBreakMode::TruncateTail:
      return ui::TruncationType::End;
    default:
      return std::nullopt;
  }
}

// The share of a truncated line's spare width that goes to its left: 1 for right, 0.5 for centre,
// 0 otherwise. A 200-wide rect showing 150 centred starts at x = 25.
double flushOf(ui::TextAlignment alignment) {
  if (alignment == ui::TextAlignment::Right) return 1.0;
  if (alignment == ui::TextAlignment::Center) return 0.5;
  return 0;
}

// Where a laid-out frame lands in the context: its left edge, and the y-down position of the
// bottom of its rectangle (the frame's y = 0).
struct Placement {
  double left = 0;
  double bottom = 0;
  // Turns a y-up frame coordinate into the context's y-down one. With bottom 120, a y-up value of
  // 20 lands at 100.
  double down(double yUp) const { return bottom - yUp; }
};

// A missing key reads as 0, so a run without them gets no line width, no corner radius and no
// superscript shift.
double numberOf(const ns::Attributes& attributes, const char* key) {
  const ns::Value* value = attributes.find(key);
  return value ? value->doubleValue() : 0;
}

// Fills and/or strokes a rounded box behind each glyph run that carries a background fill or
// stroke colour. The box spans the run's ascent and descent plus its padding and is widened by one
// point on each side.
void drawBackgrounds(gfx::Context& context, const ui::Frame& frame, const Placement& at) {
  const auto origins = frame.lineOrigins();
  for (size_t i = 0; i < frame.lines().size(); ++i) {
    const ui::Line& line = frame.lines()[i];
    const gfx::Point origin = origins[i];
    for (const ui::GlyphRun& run : line.glyphRuns()) {
      auto fill = ui::colorFromValue(run.attributes.get(kATLBackgroundFillColorAttributeName));
      auto stroke = ui::colorFromValue(run.attributes.get(kATLBackgroundStrokeColorAttributeName));
      // Padding, width and radius alone draw nothing; a fill or stroke colour is required.
      if (!fill && !stroke) continue;
      const gfx::EdgeInsets padding = ATLEdgeInsetsFromValue(run.attributes.get(kATLBackgroundFillPaddingAttributeName));
      const double lineWidth = numberOf(run.attributes, kATLBackgroundLineWidthAttributeName);
      const double radius = numberOf(run.attributes, kATLBackgroundCornerRadiusAttributeName);
      // In the frame's y-up coordinates, as the line origins are.
      double x = origin.x + line.offsetForStringIndex(run.range.location) - padding.left;
      double y = origin.y - padding.bottom - run.descent;
      // Capped at the line's width, so padding never makes a box wider than its line.
      double width = std::min(run.width + padding.left + padding.right, line.width());
      double height = run.ascent + run.descent + padding.top + padding.bottom;
      // The box's y-down top is the y-up top (y + height) converted. With bottom 100, y 10 and
      // height 20, minY is 70.
      gfx::Rect box(at.left + x - 1, at.down(y + height), width + 2, height);
      // Shrinks the box by the line width on every side, so a 2-point stroke pulls each edge in by
      // 2 and the box loses 4 in each dimension.
      box = box.insetBy(lineWidth, lineWidth);
      gfx::Path path = gfx::Path::roundedRect(box, radius);
      // Saved and restored per run so line width and colours don't leak into the next run or into
      // the text drawn afterwards.
      context.saveGState();
      context.setLineWidth(lineWidth);
      if (fill) {
        context.setFillColor(*fill);
        context.fillPath(path);
      }
      if (stroke) {
        context.setStrokeColor(*stroke);
        context.strokePath(path);
      }
      context.restoreGState();
    }
  }
}

// Strokes one horizontal line through the middle of each run whose strike-out attribute is true,
// in the run's foreground colour, as thick as the label font's underline.
void drawStrikeOuts(gfx::Context& context, const ui::Frame& frame, const Placement& at, const ui::Font& labelFont) {
  const auto origins = frame.lineOrigins();
  for (size_t i = 0; i < frame.lines().size(); ++i) {
    const ui::Line& line = frame.lines()[i];
    const gfx::Point origin = origins[i];
    for (const ui::GlyphRun& run : line.glyphRuns()) {
      const ns::Value* strike = run.attributes.find(kATLStrikeOutAttributeName);
      if (!strike || !strike->boolValue()) continue;
      double x = origin.x + line.offsetForStringIndex(run.range.location);
      double y = origin.y - run.descent;
      double width = std::min(run.width, line.width());
      double height = run.ascent + run.descent;
      // The superscript value is truncated to an integer. In y-up terms, -1 lifts the strike a
      // quarter of the ascent and 1 lowers it by 0.47 of the ascent; other values leave it.
      const int64_t superscript = numberOf(run.attributes, ui::kCTSuperscriptAttributeName);
      if (superscript == -1) y += 0.25 * run.ascent;
      if (superscript == 1) y -= 0.47 * run.ascent;
      // Rounded in y-up before conversion: y 3.2 with height 11 gives round(8.7) = 9.
      const double lineY = at.down(std::round(y + height / 2));
      gfx::Path path;
      path.moveTo(gfx::Point{at.left + x, lineY});
      path.lineTo(gfx::Point{at.left + x + width, lineY});
      context.saveGState();
      context.setStrokeColor(ui::foregroundColorOf(run.attributes));
      context.setLineWidth(labelFont.underlineThickness());
      context.strokePath(path);
      context.restoreGState();
    }
  }
}

// The character whose glyph covers x (from the line's origin); the caret index nearest to x when
// no glyph does.
size_t characterUnder(const ui::Line& line, double x) {
  // The first glyph with a non-empty range whose [x, x + advance) holds x wins; empty-range glyphs
  // are never picked here.
  for (const ui::GlyphRun& run : line.glyphRuns()) {
    for (const ui::Glyph& glyph : run.glyphs) {
      if (glyph.range.length > 0 && x >= glyph.x && x < glyph.x + glyph.advance) return glyph.range.location;
    }
  }
  // Falls back to the line's caret position, so a point between glyphs still maps to an index.
  return line.stringIndexForPosition(x);
}

}  // namespace

// Sizes text under a line limit. For 1 the width is opened up so the text stays on one line. For a
// positive limit it lays out at the given width and measures only through the end of the limit's
// line, or the last line if fewer exist. For 0 it measures the whole text.
gfx::Size CTFramesetterSuggestFrameSizeForAttributedStringWithConstraints(const ui::Framesetter& framesetter,
                                                                          const ns::AttributedString& text,
                                                                          gfx::Size size, int64_t numberOfLines) {
  ns::Range range{0, text.length()};
  gfx::Size constraints{size.width, kUnlimitedHeight};
  // A limit of 1 also ignores size.width entirely.
  if (numberOfLines == 1) {
    constraints.width = kUnlimitedHeight;
  } else if (numberOfLines > 0) {
    ui::Frame frame = framesetter.createFrame(range, gfx::Rect(0, 0, constraints.width, kUnlimitedHeight));
    const auto& lines = frame.lines();
    if (!lines.empty()) {
      // Safe from underflow because lines is non-empty. Five lines with a limit of 3 end the range
      // at line index 2.
      const size_t last = std::min(static_cast<size_t>(numberOfLines), lines.size()) - 1;
      range.length = lines[last].stringRange().end();
    }
  }
  // Empty text, or a first layout with no lines ending before anything, measures as zero without
  // asking the framesetter.
  if (range.length == 0) return gfx::Size{0, 0};
  return roundUp(framesetter.suggestFrameSizeWithConstraints(range, constraints));
}

// A set minimum or maximum line height is scaled by lineHeightMultiple: 20 with multiple 1.5 gives
// 30. An unset one (0 or less) takes the font's line height.
ns::Attributes NSAttributedStringAttributesFromLabel(const ATLAttributedLabel& label) {
  const ui::Font& font = label.font();
  ui::ParagraphStyle style;
  style.alignment = label.textAlignment();
  style.lineSpacing = label.leading();
  style.minimumLineHeight = label.minimumLineHeight() > 0 ? label.minimumLineHeight() * label.lineHeightMultiple()
                                                          : font.lineHeight();
  style.maximumLineHeight = label.maximumLineHeight() > 0 ? label.maximumLineHeight() * label.lineHeightMultiple()
                                                          : font.lineHeight();
  style.lineHeightMultiple = label.lineHeightMultiple();
  style.firstLineHeadIndent = label.firstLineIndent();
  style.headIndent = label.firstLineIndent();
  // Only a one-line label keeps its line break mode in the text; several lines word-wrap, and
  // truncation of the last line happens when drawing.
  style.lineBreakMode = label.numberOfLines() == 1 ? label.lineBreakMode() : ui::LineBreakMode::WordWrap;
  return ns::Attributes{{ui::kFontAttributeName, ui::fontValue(font)},
                        {ui::kForegroundColorAttributeName, ui::colorValue(label.textColor())},
                        {ui::kKernAttributeName, label.kern()},
                        {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)}};
}

// --- Rendered text and framesetters

ATLAttributedLabel::TextPtr ATLAttributedLabel::renderedAttributedText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return renderedLocked();
}

ATLAttributedLabel::TextPtr ATLAttributedLabel::renderedLocked() const {
  // Cached until reset elsewhere; returns null while there is no attributed text.
  if (renderedAttributedText_ || !attributedText_) return renderedAttributedText_;
  ns::MutableAttributedString text = *attributedText_;
  // Ranges are gathered first and edited afterwards, so the string is not changed while it is
  // being enumerated.
  std::vector<ns::Range> fromContext;
  text.enumerateAttribute(ui::kCTForegroundColorFromContextAttributeName, ns::Range{0, text.length()},
                          ns::AttributedStringEnumeration::None, [&](const ns::Value& value, ns::Range range, bool&) {
                            if (value.boolValue()) fromContext.push_back(range);
                          });
  for (ns::Range range : fromContext) {
    // Only the colour comes from the label; the range keeps its font and paragraph.
    text.addAttribute(ui::kForegroundColorAttributeName, ui::colorValue(textColor()), range);
    text.removeAttribute(ui::kCTForegroundColorFromContextAttributeName, range);
  }
  renderedAttributedText_ = std::make_shared<const ns::AttributedString>(std::move(text));
  return renderedAttributedText_;
}

std::shared_ptr<const ui::Framesetter> ATLAttributedLabel::framesetter() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesetterLocked();
}

// Rebuilds only when needsFramesetter_ is set. It also drops the highlight framesetter so that it
// is rebuilt from the new text. The result is null when there is no text.
std::shared_ptr<const ui::Framesetter> ATLAttributedLabel::framesetterLocked() const {
  if (needsFramesetter_) {
    TextPtr rendered = renderedLocked();
    framesetter_ = rendered ? std::make_shared<const ui::Framesetter>(*rendered) : nullptr;
    highlightFramesetter_.reset();
    needsFramesetter_ = false;
  }
  return framesetter_;
}

// Builds and caches a framesetter whose text is wholly in color. It is rebuilt when color differs
// from the cached one or after framesetterLocked cleared it, which the first call here triggers.
std::shared_ptr<const ui::Framesetter> ATLAttributedLabel::highlightFramesetter(const gfx::Color& color) const {
  std::lock_guard<std::mutex> lock(mutex_);
  framesetterLocked();
  TextPtr rendered = renderedLocked();
  if (!rendered) return nullptr;
  if (!highlightFramesetter_ || !(highlightColor_ == color)) {
    ns::MutableAttributedString text = *rendered;
    text.addAttribute(ui::kForegroundColorAttributeName, ui::colorValue(color), ns::Range{0, text.length()});
    highlightFramesetter_ = std::make_shared<const ui::Framesetter>(text);
    highlightColor_ = color;
  }
  return highlightFramesetter_;
}

// An empty text counts as none, so measuring and drawing fall back to ui::Label.
bool ATLAttributedLabel::hasText() const { return attributedText_ && !attributedText_->empty(); }

// --- Measuring

gfx::Rect ATLAttributedLabel::textRectForBounds(const gfx::Rect& bounds, int64_t numberOfLines) const {
  const gfx::Rect inset = gfx::insetRect(bounds, textInsets_);
  auto framesetter = hasText() ? this->framesetter() : nullptr;
  // Without text the base label places it, inside the insets.
  if (!framesetter) return ui::Label::textRectForBounds(inset, numberOfLines);
  gfx::Rect textRect = inset;
  // The layout height is never below twice the font's point size, even when the inset rect is
  // lower.
  textRect.size.height = std::max(font().pointSize() * 2, inset.height());
  // Only the lines that will be drawn count, or text cut at its line limit would sit too high.
  ui::FrameOptions options;
  // 0 passes through as no line limit.
  options.maximumNumberOfLines = numberOfLines > 0 ? static_cast<size_t>(numberOfLines) : 0;
  const gfx::Size textSize =
      roundUp(framesetter->suggestFrameSizeWithConstraints(ns::Range{0, 0}, textRect.size, nullptr, options));
  // The offset is y-down and computed from the inset height. For an inset height of 100 and text
  // 41 high, Center moves it floor(59/2) = 29 and Bottom moves it 59.
  if (textSize.height < textRect.height()) {
    double offset = 0;
    switch (verticalAlignment_) {
      case ATLVerticalAlignment::Center: offset = std::floor((inset.height() - textSize.height) / 2); break;
      case ATLVerticalAlignment::Bottom: offset = inset.height() - textSize.height; break;
      case ATLVerticalAlignment::Top: break;
    }
    textRect.origin.y += offset;
  }
  return textRect;
}

gfx::Size ATLAttributedLabel::sizeThatFits(gfx::Size size) const {
  auto framesetter = hasText() ? this->framesetter() : nullptr;
  if (!framesetter) return ui::Label::sizeThatFits(size);
  // Measured under the label's own line limit; the insets are added afterwards on both axes.
  gfx::Size fit = CTFramesetterSuggestFrameSizeForAttributedStringWithConstraints(*framesetter, *attributedText_, size,
                                                                                numberOfLines());
  fit.width += textInsets_.left + textInsets_.right;
  fit.height += textInsets_.top + textInsets_.bottom;
  return fit;
}

gfx::Size ATLAttributedLabel::intrinsicContentSize() const {
  // The base label's fit for a zero size becomes the constraint for this label's own measurement.
  return sizeThatFits(ui::Label::sizeThatFits(gfx::Size{0, 0}));
}

gfx::Size ATLAttributedLabel::sizeThatFitsAttributedString(const ns::AttributedString* text, gfx::Size size,
                                                           int64_t numberOfLines) {
  if (!text) return gfx::Size{0, 0};
  // A fresh framesetter is made on each call; nothing is cached.
  ui::Framesetter framesetter(*text);
  return CTFramesetterSuggestFrameSizeForAttributedStringWithConstraints(framesetter, *text, size, numberOfLines);
}

// Rejects points outside the bounds or the text rect, flips the point into the frame's y-up space,
// lays out the same frame the drawing uses and walks its drawn lines from top to bottom.
size_t ATLAttributedLabel::characterIndexAtPoint(gfx::Point point) const {
  constexpr size_t kNotFound = ns::utf16::kNotFound;
  if (!bounds().contains(point)) return kNotFound;
  auto framesetter = hasText() ? this->framesetter() : nullptr;
  if (!framesetter) return kNotFound;
  const gfx::Rect textRect = textRectForBounds(bounds(), numberOfLines());
  if (!textRect.contains(point)) return kNotFound;
  // Relative to the text rectangle, y measured from its bottom.
  const gfx::Point p{point.x - textRect.minX(), textRect.height() - (point.y - textRect.minY())};
  const ui::Frame frame = framesetter->createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, textRect.width(), textRect.height()));
  const auto& lines = frame.lines();
  const auto origins = frame.lineOrigins();
  size_t count = lines.size();
  if (numberOfLines() > 0) count = std::min(count, static_cast<size_t>(numberOfLines()));
  for (size_t i = 0; i < count; ++i) {
    double ascent = 0, descent = 0;
    const double width = lines[i].typographicBounds(&ascent, &descent);
    const gfx::Point origin = origins[i];
    // Lines descend in y-up order. Once the point is above a line's rounded-up ascent, it sits in
    // a gap above that line and no later line can hold it.
    if (p.y > std::ceil(origin.y + ascent)) return kNotFound;
    // The line's span is widened outward by floor and ceil, and the horizontal test uses the
    // typographic width.
    if (p.y >= std::floor(origin.y - descent) && p.x >= origin.x && p.x <= origin.x + width) {
      return characterUnder(lines[i], p.x - origin.x);
    }
  }
  return kNotFound;
}

// --- Drawing

void ATLAttributedLabel::drawRect(const gfx::Rect& rect) { drawTextInRect(rect); }

void ATLAttributedLabel::drawTextInRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  // Without a current context nothing is drawn.
  if (!context) return;
  const gfx::Rect inset = gfx::insetRect(rect, textInsets_);
  if (!hasText()) {
    // Without text the base label draws in its own text rect inside the insets.
    ui::Label::drawTextInRect(ui::Label::textRectForBounds(inset, numberOfLines()));
    return;
  }

  TextPtr kept;
  // Fonts shrink only when adjustsFontSizeToFitWidth is on and the label has a line limit.
  if (adjustsFontSizeToFitWidth() && numberOfLines() > 0) {
    const bool severalLines = numberOfLines() > 1;
    double measured = sizeThatFits(severalLines ? gfx::Size{kUnlimitedHeight, kUnlimitedHeight} : gfx::Size{0, 0}).width;
    // The room is the frame's width times the line count. Width 100 with 2 lines gives 200; a
    // measured 250 times the allowance is about 289, so the scale is about 0.69 and a 17-point
    // font becomes floor(11.76) = 11.
    const double available = frame().size.width * static_cast<double>(numberOfLines());
    if (severalLines && lineBreakMode() == ui::LineBreakMode::WordWrap) measured *= kWrappingAllowance;
    // measured > 0 keeps the division defined.
    if (measured > available && measured > 0) {
      kept = attributedText_;
      const double scale = available / measured;
      ns::MutableAttributedString shrunk = *attributedText_;
      std::vector<std::pair<ui::Font, ns::Range>> fonts;
      shrunk.enumerateAttribute(ui::kFontAttributeName, ns::Range{0, shrunk.length()},
                                ns::AttributedStringEnumeration::None, [&](const ns::Value& value, ns::Range range, bool&) {
                                  if (auto font = ui::fontFromValue(value)) fonts.emplace_back(*font, range);
                                });
      // Fonts are collected first and resized afterwards, each range keeping its own font at the
      // scaled, floored size.
      for (const auto& [font, range] : fonts) {
        shrunk.addAttribute(ui::kFontAttributeName,
                            ui::fontValue(font.fontWithSize(std::floor(font.pointSize() * scale))), range);
      }
      // The shrunk copy is in place for this draw only; kept holds the original.
      setAttributedText(shrunk);
    }
  }

  context->saveGState();
  const gfx::Rect textRect = textRectForBounds(rect, numberOfLines());
  std::optional<Shadow> shadow;
  // The normal shadow applies only while not highlighted.
  if (shadowColor() && !isHighlighted()) {
    shadow = Shadow{shadowOffset(), *shadowColor()};
  } else if (highlightedShadowColor_ && isHighlighted()) {
    // The highlighted shadow belongs to the highlighted state only.
    shadow = Shadow{highlightedShadowOffset_, *highlightedShadowColor_};
  }
  // Highlighted with a highlighted text colour draws from the recoloured framesetter; otherwise
  // the normal one is used.
  auto framesetter = isHighlighted() && highlightedTextColor() ? highlightFramesetter(*highlightedTextColor())
                                                               : this->framesetter();
  if (framesetter) drawFramesetter(*context, *framesetter, textRect, inset.minX(), shadow);

  if (kept) {
    // Back to the label's own text, without a redraw; measurements must not see the shrunk one.
    attributedText_ = kept;
    // Resets the framesetter so the next build uses the restored text.
    setNeedsFramesetter();
  }
  context->restoreGState();
}

// Backgrounds go down first, under the text, then the lines with their optional shadow, and
// strike-outs last, on top.
void ATLAttributedLabel::drawFramesetter(gfx::Context& context, const ui::Framesetter& framesetter,
                                         const gfx::Rect& textRect, double left,
                                         const std::optional<Shadow>& shadow) const {
  const ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, textRect.width(), textRect.height()));
  // The y-down bottom of textRect is the frame's y = 0.
  const Placement at{left, textRect.minY() + textRect.height()};
  drawBackgrounds(context, frame, at);

  const auto& lines = frame.lines();
  const auto origins = frame.lineOrigins();
  size_t count = lines.size();
  if (numberOfLines() > 0) count = std::min(count, static_cast<size_t>(numberOfLines()));
  const ns::AttributedString& text = framesetter.attributedString();
  // The end of the text that fit in the frame; text beyond it on the last drawn line means there
  // is more to hide.
  const size_t textEnd = frame.stringRange().end();

  auto draw = [&](const ui::Line& line, double x, double baselineUp) {
    const double baseline = at.down(baselineUp);
    // The shadow copy is drawn first in the shadow colour, so the real line covers it.
    if (shadow) ui::drawLine(context, line, at.left + x + shadow->offset.width, baseline + shadow->offset.height, shadow->color);
    ui::drawLine(context, line, at.left + x, baseline, std::nullopt);
  };

  for (size_t i = 0; i < count; ++i) {
    const ui::Line& line = lines[i];
    const gfx::Point origin = origins[i];
    // The baseline as the platform's drawing places it: moved by the difference between the
    // line's descent and the label font's.
    const double baselineUp = origin.y - line.descent() - font().descender();
    const ns::Range lineRange = line.stringRange();
    const auto truncation = truncationFor(lineBreakMode(), count);
    const bool last = i + 1 == count;
    // Only the last drawn line is truncated, when the mode truncates and either the line reports
    // truncation or text continues past it.
    if (last && truncation && (line.isTruncated() || lineRange.end() < textEnd)) {
      size_t point = lineRange.location;
      // The token takes the attributes at this index. For a line covering 10..30, End uses 29,
      // Middle uses 20 and Start uses 10.
      if (*truncation == ui::TruncationType::End) point = lineRange.end() > 0 ? lineRange.end() - 1 : 0;
      if (*truncation == ui::TruncationType::Middle) point = lineRange.location + lineRange.length / 2;
      const ns::AttributedString token(truncationTokenString_.value_or(ui::kTruncationToken),
                                       truncationTokenAttributes_ ? *truncationTokenAttributes_
                                                                  : text.attributesAtIndex(point));
      const ui::Line truncated =
          framesetter.typesetter().createTruncatedLine(lineRange, textRect.width(), *truncation, &token, true);
      // Trailing whitespace is left out so alignment uses the visible width.
      const double shown = truncated.width() - truncated.trailingWhitespaceWidth();
      draw(truncated, flushOf(textAlignment()) * (textRect.width() - shown), baselineUp);
    } else {
      // Untruncated lines keep the x the frame gave them.
      draw(line, origin.x, baselineUp);
    }
  }
  drawStrikeOuts(context, frame, at, font());
}

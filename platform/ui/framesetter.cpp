/*
 * Lays out lines from the top down. createFrame walks the range, reading the paragraph style at
 * each paragraph's first character. For each line it asks the typesetter for a break and a line,
 * then works out the line's height, its spacing and its x. Layout stops when a line would pass the
 * rectangle's height or when the line limit is reached. Frame keeps each line's top, height,
 * baseline, x and indent in parallel vectors indexed like lines_, and its readers derive origins,
 * boxes and hit tests from them. suggestFrameSizeWithConstraints is createFrame at the origin with
 * the constraints as the rectangle.
 */
#include "platform/ui/framesetter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

constexpr double kEpsilon = 1e-9;
constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// The parts of a paragraph style the layout reads, copied out of the text's attributes.
struct Paragraph {
  TextAlignment alignment;
  double firstLineHeadIndent, headIndent, tailIndent;
  LineBreakMode lineBreakMode;
  double minimumLineHeight, maximumLineHeight, lineSpacing, paragraphSpacing, paragraphSpacingBefore;
  double lineHeightMultiple;
};

// Non-finite style values become 0, which the checks for values above 0 below treat as unset.
double finite(double v) { return std::isfinite(v) ? v : 0; }

Paragraph paragraphAt(const ns::AttributedString& text, size_t index) {
  const ParagraphStyle& s = paragraphStyleOf(text.attributesAtIndex(index));
  return Paragraph{s.alignment,
                   finite(s.firstLineHeadIndent),
                   finite(s.headIndent),
                   finite(s.tailIndent),
                   s.lineBreakMode,
                   finite(s.minimumLineHeight),
                   finite(s.maximumLineHeight),
                   finite(s.lineSpacing),
                   finite(s.paragraphSpacing),
                   finite(s.paragraphSpacingBefore),
                   finite(s.lineHeightMultiple)};
}

std::optional<TruncationType> truncationOf(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead: return TruncationType::Start;
    case LineBreakMode::TruncateTail: return TruncationType::End;
    case LineBreakMode::TruncateMiddle: return TruncationType::Middle;
    default: return std::nullopt;
  }
}

double alignmentOffset(TextAlignment alignment, double room, double width) {
  // An unlimited room places every line at its indent, whatever the alignment. For Center with
  // room 200 and text width 80, the offset is 60.
  if (!std::isfinite(room)) return 0;
  switch (alignment) {
    case TextAlignment::Center: return (room - width) / 2;
    case TextAlignment::Right: return room - width;
    default: return 0;
  }
}

}  // namespace

std::vector<gfx::Point> Frame::lineOrigins() const {
  // Converts each baseline to a y measured up from the bottom. With height 100 and a baseline 14
  // from the top, y is 86. With no finite height, the used height serves as the bottom.
  double bottom = std::isfinite(path_.size.height) ? path_.size.height : usedHeight();
  std::vector<gfx::Point> out;
  for (size_t i = 0; i < lines_.size(); ++i) out.push_back(gfx::Point{xs_[i], bottom - baselines_[i]});
  return out;
}

gfx::Point Frame::baselineOrigin(size_t i) const {
  if (i >= lines_.size()) return gfx::Point{};
  return gfx::Point{xs_[i], baselines_[i]};
}

gfx::Rect Frame::lineRect(size_t i) const {
  if (i >= lines_.size()) return gfx::Rect();
  return gfx::Rect(xs_[i], tops_[i], lines_[i].width() - lines_[i].trailingWhitespaceWidth(), heights_[i]);
}

double Frame::usedHeight() const { return lines_.empty() ? 0 : tops_.back() + heights_.back(); }

double Frame::usedWidth() const {
  double widest = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Adds the indent rather than xs_, so alignment offsets never widen the used width.
    widest = std::max(widest, indents_[i] + lines_[i].width() - lines_[i].trailingWhitespaceWidth());
  }
  return widest;
}

size_t Frame::stringIndexForPoint(gfx::Point p) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Each line's band runs from its top up to, but not including, top + height. A point in the
    // spacing between lines falls in no band.
    if (p.y < tops_[i] || p.y >= tops_[i] + heights_[i]) continue;
    // The first band containing y decides the result: an x outside that line gives kNotFound, and
    // no other line is tried.
    if (p.x < xs_[i] || p.x > xs_[i] + lines_[i].width()) return ns::utf16::kNotFound;
    return lines_[i].stringIndexForPosition(p.x - xs_[i]);
  }
  return ns::utf16::kNotFound;
}

Framesetter::Framesetter(const ns::AttributedString& string) : typesetter_(string) {}

Frame Framesetter::createFrame(ns::Range range, const gfx::Rect& rect, const FrameOptions& options) const {
  const ns::AttributedString& text = attributedString();
  const size_t n = text.length();
  // Clamps the range to the text. With n = 10, {4, 0} becomes {4, 6} and {12, 3} becomes {10, 0}.
  range.location = std::min(range.location, n);
  range.length = range.length == 0 ? n - range.location : std::min(range.length, n - range.location);

  Frame f;
  f.range_ = range;
  f.path_ = rect;
  const double width = rect.size.width > 0 && std::isfinite(rect.size.width) ? rect.size.width : kUnlimited;
  // Only NaN heights become unlimited. A zero or negative height fits no line, because any line of
  // positive height fails the fit check.
  const double height = std::isnan(rect.size.height) ? kUnlimited : rect.size.height;
  const size_t end = range.end();

  size_t pos = range.location;
  // When layout starts mid-text, pos is a paragraph start only if the paragraph containing pos - 1
  // ends exactly at pos.
  bool paragraphStart = pos == 0 || typesetter_.paragraphEnd(pos - 1) == pos;
  Paragraph para = paragraphAt(text, pos);
  Paragraph previous = para;
  size_t paragraphEnd = typesetter_.paragraphEnd(pos);
  std::vector<double> rooms;
  std::vector<TextAlignment> alignments;
  double top = 0;
  while (pos < end) {
    if (paragraphStart) {
      para = paragraphAt(text, pos);
      paragraphEnd = typesetter_.paragraphEnd(pos);
    }
    const double indent = paragraphStart ? para.firstLineHeadIndent : para.headIndent;
    // A positive tailIndent is measured from the left edge; zero or negative is measured from the
    // right. With width 300, tailIndent -20 and headIndent 10, right is 280 and room is 270.
    const double right = para.tailIndent > 0 ? para.tailIndent : width + para.tailIndent;
    const double room = std::isfinite(width) ? std::max(0.0, right - indent) : kUnlimited;
    const auto truncation = truncationOf(para.lineBreakMode);
    const bool wraps = para.lineBreakMode == LineBreakMode::WordWrap || para.lineBreakMode == LineBreakMode::CharWrap;
    // A room of 0 would mean "no limit" to the typesetter; a hair of width still breaks.
    size_t length = typesetter_.suggestBreak(pos, wraps ? std::max(room, kEpsilon) : kUnlimited, para.lineBreakMode);
    // A zero-length break ends layout, since otherwise the loop would never advance.
    length = std::min(length, end - pos);
    if (length == 0) break;
    Line line = truncation ? typesetter_.createTruncatedLine(ns::Range{pos, length}, room, *truncation)
                           : typesetter_.createLine(ns::Range{pos, length});

    const double leading = options.usesFontLeading ? line.leading() : 0;
    // With ascent 15, descent 4, leading 3 and a multiple of 1.5, h is 33. A minimum of 40 then
    // raises it to 40.
    double h = (line.ascent() + line.descent() + leading) * (para.lineHeightMultiple > 0 ? para.lineHeightMultiple : 1);
    if (para.minimumLineHeight > 0) h = std::max(h, para.minimumLineHeight);
    if (para.maximumLineHeight > 0) h = std::min(h, para.maximumLineHeight);
    double lineTop = top;
    if (!f.lines_.empty()) {
      // No spacing is added above the first line. Spacing between lines uses the upper line's
      // lineSpacing and paragraphSpacing and the lower paragraph's paragraphSpacingBefore.
      lineTop += previous.lineSpacing;
      if (paragraphStart) lineTop += previous.paragraphSpacing + para.paragraphSpacingBefore;
    }
    // The epsilon lets a line that fills the height exactly stay despite floating-point rounding.
    // This line is rejected before anything is recorded for it.
    if (lineTop + h > height + kEpsilon) break;

    const double shown = line.width() - line.trailingWhitespaceWidth();
    f.xs_.push_back(indent + alignmentOffset(para.alignment, room, shown));
    f.indents_.push_back(indent);
    f.tops_.push_back(lineTop);
    f.heights_.push_back(h);
    // With lineTop 0, h 40, descent 4 and leading 3, the baseline lies at 33, so the extra height
    // from the minimum goes above the text.
    f.baselines_.push_back(lineTop + h - line.descent() - leading);
    f.lines_.push_back(std::move(line));
    rooms.push_back(room);
    alignments.push_back(para.alignment);
    top = lineTop + h;
    previous = para;
    pos += length;
    // Reaching the end of the current paragraph makes the next line a first line, with the style
    // re-read at its start.
    paragraphStart = pos == paragraphEnd;
    if (options.maximumNumberOfLines > 0 && f.lines_.size() >= options.maximumNumberOfLines) break;
  }
  f.visible_ = ns::Range{range.location, pos - range.location};

  // Truncation applies only when some line was laid out and part of the range was left unshown.
  if (options.truncation && !f.lines_.empty() && pos < end) {
    // The last line shows what it can of the rest of its paragraph, then the token.
    const size_t last = f.lines_.size() - 1;
    const size_t start = f.lines_[last].stringRange().location;
    const size_t restEnd = std::min(typesetter_.paragraphEnd(start), end);
    // With more than one line the cut is always at the end. A single line uses the requested
    // truncation type.
    TruncationType type = f.lines_.size() > 1 ? TruncationType::End : *options.truncation;
    const ns::AttributedString* token = options.truncationToken ? &*options.truncationToken : nullptr;
    // The replacement line spans from the last line's start to its paragraph's end, capped at the
    // range end. visible_ was set above and still records only what the untruncated lines covered.
    Line cut = typesetter_.createTruncatedLine(ns::Range{start, restEnd - start}, rooms[last], type, token, true);
    // The cut line's width differs from the original's, so its x is realigned within the same
    // room.
    f.xs_[last] = f.indents_[last] + alignmentOffset(alignments[last], rooms[last], cut.width() - cut.trailingWhitespaceWidth());
    f.lines_[last] = std::move(cut);
  }
  return f;
}

gfx::Size Framesetter::suggestFrameSizeWithConstraints(ns::Range range, gfx::Size constraints, ns::Range* fitRange,
                                                       const FrameOptions& options) const {
  // Zero, negative and non-finite sides become infinity, which createFrame treats as no limit.
  auto limit = [](double v) { return v > 0 && std::isfinite(v) ? v : kUnlimited; };
  Frame frame = createFrame(range, gfx::Rect(0, 0, limit(constraints.width), limit(constraints.height)), options);
  if (fitRange) *fitRange = frame.visibleStringRange();
  return gfx::Size{frame.usedWidth(), frame.usedHeight()};
}

}  // namespace ui

// ui::Framesetter and ui::Frame: an attributed string laid out in a rectangle, line under line,
// by the paragraph styles in its attributes; what labels measure with and drawers draw from.
//
// Vertical layout, for each line (a paragraph's style is that of its first character):
//   natural height = ascent + descent + leading of the line (leading left out when
//     FrameOptions::usesFontLeading is false);
//   height = natural × lineHeightMultiple (when above 0), then at least minimumLineHeight and at
//     most maximumLineHeight (each when above 0);
//   the baseline lies height - descent - leading below the line's top, so extra height goes above
//     the text;
//   between two lines: the upper line's lineSpacing, plus, across a paragraph break, the upper
//     paragraph's paragraphSpacing and the lower one's paragraphSpacingBefore.
// A line is in the frame when its bottom is within the rectangle's height; the first line that
// is not ends the frame. Horizontally a line starts at the paragraph's firstLineHeadIndent (first
// line) or headIndent and is placed by the alignment within the indents, its trailing spaces
// not counted (justified and natural lay out as left).
//
// Line break modes of a paragraph: word and char wrap as the typesetter says; clip keeps each
// paragraph on one line; the truncating modes keep it on one line cut to the width with "…".
// FrameOptions add a line limit and the truncation of the last line when text is left over.
//
// Coordinates: lineOrigins() are the drawing layer's (y upwards from the bottom of the rectangle,
// relative to its origin); baselineOrigin(i) and lineRect(i) are top-down (y downwards from the
// top of the rectangle), for drawers and hit tests in view coordinates.
//
// Immutable; thread-safe to read. Never fails: non-finite or missing sizes mean no limit, odd
// ranges are clamped.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/typesetter.h"

namespace ui {

// What a frame adds to the paragraph styles: a line limit and the last line's truncation.
struct FrameOptions {
  // 0: as many lines as fit.
  size_t maximumNumberOfLines = 0;
  // Cut the last line when text is left after it (nullopt: leave it).
  std::optional<TruncationType> truncation;
  // nullopt: "…" in the attributes of the text at the cut.
  std::optional<ns::AttributedString> truncationToken;
  bool usesFontLeading = true;
};

// The lines of one layout with their places; a plain value made by Framesetter::createFrame.
class Frame {
 public:
  // The range the frame was asked to lay out, and the part of it that its lines show.
  ns::Range stringRange() const { return range_; }
  ns::Range visibleStringRange() const { return visible_; }
  const gfx::Rect& path() const { return path_; }

  const std::vector<Line>& lines() const { return lines_; }
  // Baseline origins: x from the rectangle's left, y upwards from its bottom.
  std::vector<gfx::Point> lineOrigins() const;
  // Baseline origin of line i: x from the left, y downwards from the top.
  gfx::Point baselineOrigin(size_t i) const;
  // The box of line i, top-down: from its origin x, as wide as its text without trailing spaces,
  // its whole height (with the extra of minimum line height), spacing not included.
  gfx::Rect lineRect(size_t i) const;
  // The top of the first line to the bottom of the last (0 without lines).
  double usedHeight() const;
  // The widest line without its trailing spaces, indent included.
  double usedWidth() const;

  // The caret index at a top-down point within the rectangle, or kNotFound when the point is
  // left of, right of, above or below every line's box.
  size_t stringIndexForPoint(gfx::Point point) const;

 private:
  friend class Framesetter;
  ns::Range range_;
  ns::Range visible_;
  gfx::Rect path_;
  std::vector<Line> lines_;
  std::vector<double> tops_;
  std::vector<double> heights_;
  std::vector<double> baselines_;  // from the top
  std::vector<double> xs_;
  std::vector<double> indents_;
};

// Lays out one attributed string (copied at construction) in frames and suggests their sizes.
class Framesetter {
 public:
  explicit Framesetter(const ns::AttributedString& string);

  const Typesetter& typesetter() const { return typesetter_; }
  const ns::AttributedString& attributedString() const { return typesetter_.attributedString(); }

  // range.length 0 means to the end of the text.
  Frame createFrame(ns::Range range, const gfx::Rect& rect, const FrameOptions& options = {}) const;

  // The size the text of range needs within constraints (a non-positive or non-finite side
  // means no limit): the widest line and the height of the lines that fit. Not rounded.
  // fitRange receives the part that fits.
  gfx::Size suggestFrameSizeWithConstraints(ns::Range range, gfx::Size constraints, ns::Range* fitRange = nullptr,
                                            const FrameOptions& options = {}) const;

 private:
  Typesetter typesetter_;
};

}  // namespace ui

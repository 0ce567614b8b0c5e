// The kit's typesetter: lines of an attributed string, measured by the deterministic font model
// (font.h, text_metrics.h), with the line breaks, caret positions and truncation that labels,
// text views and drawers need.
//
// Glyphs are clusters: a character with the marks, variation selectors and joined characters
// that follow it, or "\r\n"; a surrogate pair is always one glyph, so no break or truncation
// ever splits one. A cluster's advance is the sum of its characters' advances in its font plus
// the kern attribute.
//
// Line breaks (word wrap): after a run of spaces (spaces stay at the end of the line, "hanging",
// and do not count against the width); before and after any wide character (CJK, full-width
// forms, emoji), so CJK text wraps between any two characters, except that closing punctuation
// ("，。、；：？！）」』》" and their ASCII kin) never starts a line and opening punctuation never
// ends one; after a hyphen between letters; after a zero-width space. A word longer than the
// line breaks between clusters. Every line takes at least one cluster. Char wrap breaks between
// any two clusters. Hard breaks: "\n", "\r", "\r\n", U+2029 and U+0085 end a paragraph, U+2028
// ends a line; the break character belongs to the line it ends.
//
// Coordinates within a line: x grows rightwards from the line origin, y upwards from the
// baseline, as the drawing layer's are.
//
// A typesetter copies its text; lines copy what they need and outlive it. Immutable after
// construction; thread-safe to read. Never fails: odd input (NaN sizes, empty text, ranges past
// the end) gives empty or clamped answers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_metrics.h"

namespace ui {

// Where a truncated line loses its text.
enum class TruncationType { Start = 0, End = 1, Middle = 2 };

// One cluster as drawn.
struct Glyph {
  // The units of the text it stands for; a truncation token's glyphs have length 0 at the
  // truncation point.
  ns::Range range;
  // What to draw: the cluster's own units (also for token glyphs).
  std::u16string units;
  double x = 0;        // pen position from the line origin
  double advance = 0;  // kern included
};

// Glyphs of one line with the same attributes.
struct GlyphRun {
  ns::Range range;  // the text's units it covers (empty for a token run)
  ns::Attributes attributes;
  Font font;
  double baselineOffset = 0;
  double x = 0;
  double width = 0;
  // The font's ascent and descent (positive), moved by the baseline offset, and its leading.
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  std::vector<Glyph> glyphs;

  // The box of glyph i from the line origin (y up): its advance wide, from the font's descent to
  // its ascent.
  gfx::Rect glyphBounds(size_t i) const;
};

// One line of laid-out text: its runs of glyphs in drawing order, its typographic bounds, and
// the mapping between caret positions and string indexes. A plain value that owns its glyphs.
class Line {
 public:
  Line() = default;
  // One line of the whole string, never broken.
  static Line withAttributedString(const ns::AttributedString& string);

  // The units of the text it shows (with its trailing spaces and break character).
  ns::Range stringRange() const { return range_; }
  const std::vector<GlyphRun>& glyphRuns() const { return runs_; }
  size_t glyphCount() const;

  // Width with trailing spaces; ascent, descent and leading are the largest of its runs.
  double typographicBounds(double* ascent = nullptr, double* descent = nullptr, double* leading = nullptr) const;
  double width() const { return width_; }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double leading() const { return leading_; }
  double trailingWhitespaceWidth() const { return trailingWhitespace_; }
  bool isTruncated() const { return truncated_; }

  // The caret index nearest to x (from the line origin): before a glyph when x is in its first
  // half, after it in its second; the line's start left of it, and its end (before a break
  // character) right of it.
  size_t stringIndexForPosition(double x) const;
  // The caret x before the character at index (the cluster's start for an index inside one);
  // the line's end for an index at or past it.
  double offsetForStringIndex(size_t index) const;

 private:
  friend class Typesetter;
  ns::Range range_;
  std::vector<GlyphRun> runs_;
  double width_ = 0, ascent_ = 0, descent_ = 0, leading_ = 0, trailingWhitespace_ = 0;
  bool truncated_ = false;
};

// Breaks and builds lines of one attributed string (copied at construction).
class Typesetter {
 public:
  explicit Typesetter(const ns::AttributedString& string);
  ~Typesetter();
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  const ns::AttributedString& attributedString() const;

  // How many units from start fill a line of width by the break rules (word wrap) or between
  // any clusters (char wrap). Ends at a hard break (the break included). A width that is not
  // positive and finite means no limit. At least one cluster when any remains.
  size_t suggestLineBreak(size_t start, double width) const;
  size_t suggestClusterBreak(size_t start, double width) const;
  size_t suggestBreak(size_t start, double width, LineBreakMode mode) const;

  // The end of the paragraph that holds index, its break character included.
  size_t paragraphEnd(size_t index) const;

  Line createLine(ns::Range range) const;

  // The line for range fitted to width: unchanged when it fits, else cut at the start, middle or
  // end with token (default "…" in the attributes of the text at the cut). With forceToken the
  // token is added even when the text fits (the text goes on past it): the longest start of the
  // range that fits with the token, then the token. A trailing break character is left out.
  // When not even the token fits, the token alone.
  Line createTruncatedLine(ns::Range range, double width, TruncationType type,
                           const ns::AttributedString* token = nullptr, bool forceToken = false) const;

 private:
  struct Impl;
  struct Resolved;
  struct Piece;
  static Line assemble(const std::vector<Piece>& pieces, ns::Range range, const Resolved* fallback, bool truncated);
  std::unique_ptr<Impl> impl_;
};

// The default truncation token.
inline constexpr const char* kTruncationToken = "\u2026";

}  // namespace ui

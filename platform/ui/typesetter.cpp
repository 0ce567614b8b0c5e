/*
 * Splits an attributed string into clusters, each a character plus what is folded into it within
 * its attribute run. Each cluster gets an advance from its run's resolved font and kern, and the
 * code records where word wrap may break between neighbours. The suggest methods walk clusters
 * from a start unit to pick where a line of a given width ends. createLine and createTruncatedLine
 * choose clusters, and a token's for truncation, which assemble lays out as a Line of glyph runs
 * with its metrics; Line then maps x offsets to string indexes and back. All of it is built in the
 * constructor and only read afterwards.
 */
#include "platform/ui/typesetter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

// Width comparisons forgive rounding in sums of fractions of a point.
constexpr double kEpsilon = 1e-9;

// A cluster's flags come from its first character; the break and space flags are returned alone,
// while the others may combine.
enum Flag : uint16_t {
  kParagraphBreak = 1 << 0,
  kLineBreak = 1 << 1,
  kSpace = 1 << 2,
  kWide = 1 << 3,
  kNoStart = 1 << 4,
  kNoEnd = 1 << 5,
  kHyphen = 1 << 6,
  kZeroWidthSpace = 1 << 7,
  kLetter = 1 << 8,
};
// Either kind ends a line in suggestBreak and is dropped from what a truncated line shows.
constexpr uint16_t kHardBreak = kParagraphBreak | kLineBreak;

// A code point in these ranges is folded into the cluster of the character before it.
bool isExtender(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// No wrap opportunity is placed before a cluster starting with one of these.
bool isNoStart(char32_t c) {
  switch (c) {
    case ')': case ']': case '}': case '.': case ',': case ';': case ':': case '!': case '?': case '%':
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF01:
    case 0xFF09: case 0x300D: case 0x300F: case 0x300B: case 0x3009: case 0x3011: case 0x3015: case 0x201D:
    case 0x2019: case 0x2026: case 0x30FC: case 0xFF5D: case 0xFF3D:
      return true;
    default:
      return false;
  }
}

// No wrap opportunity is placed after a cluster starting with one of these.
bool isNoEnd(char32_t c) {
  switch (c) {
    case '(': case '[': case '{': case 0xFF08: case 0x300C: case 0x300E: case 0x300A: case 0x3008:
    case 0x3010: case 0x3014: case 0x201C: case 0x2018: case 0xFF5B: case 0xFF3B:
      return true;
    default:
      return false;
  }
}

uint16_t flagsOf(char32_t c) {
  if (c == '\n' || c == '\r' || c == 0x2029 || c == 0x0085) return kParagraphBreak;
  if (c == 0x2028) return kLineBreak;
  // One code point inside the range is excluded and is measured as an ordinary character.
  if (c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007)) return kSpace;
  if (c == 0x200B) return kZeroWidthSpace;
  uint16_t f = 0;
  if (isWideCharacter(c)) f |= kWide;
  if (isNoStart(c)) f |= kNoStart;
  if (isNoEnd(c)) f |= kNoEnd;
  if (c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014) f |= kHyphen;
  // Letters matter only for the hyphen rule in the break table.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F) ||
      (c >= 0x370 && c <= 0x4FF)) {
    f |= kLetter;
  }
  return f;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Zero, negative, NaN and infinite widths all mean no limit.
bool unlimitedWidth(double width) { return !(width > 0) || !std::isfinite(width); }

}  // namespace

gfx::Rect GlyphRun::glyphBounds(size_t i) const {
  if (i >= glyphs.size()) return gfx::Rect();
  // The box sits on the baseline, from descent below it to ascent above, and is as wide as the
  // glyph's advance.
  return gfx::Rect(glyphs[i].x, -descent, glyphs[i].advance, ascent + descent);
}

size_t Line::glyphCount() const {
  size_t n = 0;
  for (const auto& run : runs_) n += run.glyphs.size();
  return n;
}

double Line::typographicBounds(double* ascent, double* descent, double* leading) const {
  if (ascent) *ascent = ascent_;
  if (descent) *descent = descent_;
  if (leading) *leading = leading_;
  return width_;
}

// Returns the index of the first glyph whose midpoint lies right of x. A zero-length token glyph
// answers its location as soon as x is left of its far edge. Past every glyph, the caret goes to
// the line's end, or before the break that ends it.
size_t Line::stringIndexForPosition(double x) const {
  size_t end = range_.end();
  for (const auto& run : runs_) {
    for (const auto& g : run.glyphs) {
      if (g.range.length == 0) {
        if (x < g.x + g.advance) return g.range.location;
        continue;
      }
      if (g.units.size() == g.range.length && flagsOf(g.units[0]) & kHardBreak) {
        // The caret never goes past the break that ends the line.
        end = std::min(end, g.range.location);
        continue;
      }
      if (x < g.x + g.advance / 2) return g.range.location;
    }
  }
  return std::min(end, range_.end());
}

// Returns the left edge of the first text glyph ending after index, skipping token glyphs; an
// index at or past the last glyph's end gives the line's width.
double Line::offsetForStringIndex(size_t index) const {
  for (const auto& run : runs_) {
    for (const auto& g : run.glyphs) {
      if (g.range.length > 0 && index < g.range.end()) return g.x;
    }
  }
  return width_;
}

// ---- Typesetter ----

namespace {

// Units measured and placed as one glyph; attr indexes Impl::resolved.
struct Cluster {
  size_t start = 0;
  size_t length = 0;
  double advance = 0;
  size_t attr = 0;
  uint16_t flags = 0;
  size_t end() const { return start + length; }
};

}  // namespace

// The attributes of one attribute run, resolved once.
struct Typesetter::Resolved {
  ns::Attributes attributes;
  Font font;
  double kern = 0;
  double baselineOffset = 0;
};

// A glyph to be placed in a line: a cluster of some typesetter's text.
struct Typesetter::Piece {
  // These point into an Impl, this typesetter's or a token's, so a piece is usable only while that
  // Impl lives. A token piece reports tokenLocation as its glyph's string index.
  const Cluster* cluster;
  const Resolved* resolved;
  const std::u16string* units;
  bool token;
  size_t tokenLocation;
};

struct Typesetter::Impl {
  ns::AttributedString text;
  std::vector<Resolved> resolved;
  std::vector<Cluster> clusters;
  std::vector<size_t> clusterAt;  // unit -> index of the cluster that holds it; n -> clusters.size()
  std::vector<uint8_t> breakAfter;  // a word-wrap opportunity between cluster i and i + 1

  explicit Impl(const ns::AttributedString& s) : text(s) {
    const std::u16string& u = text.units();
    const size_t n = u.size();
    std::vector<std::pair<ns::Range, size_t>> runs;
    text.enumerateAttributesInRange(ns::Range{0, n}, ns::AttributedStringEnumeration::None,
                                    [&](const ns::Attributes& a, ns::Range r, bool&) {
                                      Resolved res;
                                      res.attributes = a;
                                      res.font = fontOf(a);
                                      if (const ns::Value* k = a.find(kKernAttributeName)) res.kern = finiteOr(k->doubleValue(), 0);
                                      if (const ns::Value* b = a.find(kBaselineOffsetAttributeName)) {
                                        res.baselineOffset = finiteOr(b->doubleValue(), 0);
                                      }
                                      resolved.push_back(std::move(res));
                                      runs.push_back({r, resolved.size() - 1});
                                    });
    // Returns the code point at p and its length in units. A lone surrogate counts as one unit and
    // becomes the replacement character.
    auto decodeAt = [&](size_t p, size_t& len) -> char32_t {
      char16_t c = u[p];
      if (ns::utf16::isHighSurrogate(c) && p + 1 < n && ns::utf16::isLowSurrogate(u[p + 1])) {
        len = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(u[p + 1]) - 0xDC00);
      }
      len = 1;
      return ns::utf16::isHighSurrogate(c) || ns::utf16::isLowSurrogate(c) ? 0xFFFD : c;
    };
    // Every unit of a cluster maps to it, so a unit inside a surrogate pair or a folded mark leads
    // firstCluster to the whole cluster.
    clusterAt.assign(n + 1, 0);
    size_t r = 0;
    for (size_t p = 0; p < n;) {
      while (runs[r].first.end() <= p) ++r;
      const size_t runEnd = runs[r].first.end();
      const Resolved& res = resolved[runs[r].second];
      size_t len;
      char32_t first = decodeAt(p, len);
      Cluster c;
      c.start = p;
      c.attr = runs[r].second;
      c.flags = flagsOf(first);
      size_t end = p + len;
      // A carriage return followed by a line feed forms one break cluster of two units.
      if (first == '\r' && end < n && u[end] == '\n') {
        ++end;
      } else if (!(c.flags & kHardBreak)) {
        // Marks, selectors and joined characters ride on the character before them, within its
        // attribute run (a surrogate pair is never cut, whatever the runs say).
        while (end < runEnd) {
          size_t l2;
          char32_t next = decodeAt(end, l2);
          if (isExtender(next)) {
            end += l2;
          } else if (next == 0x200D) {
            end += l2;
            if (end < runEnd) {
              size_t l3;
              decodeAt(end, l3);
              end += l3;
            }
          } else {
            break;
          }
        }
      }
      c.length = end - p;
      // Only the first code point is measured, so folded units add no width. Kern is added once
      // per non-break cluster, and breaks take no width.
      c.advance = (c.flags & kHardBreak) ? 0 : advanceOf(first, res.font) + res.kern;
      for (size_t k = p; k < end; ++k) clusterAt[k] = clusters.size();
      clusters.push_back(c);
      p = end;
    }
    clusterAt[n] = clusters.size();
    breakAfter.assign(clusters.size(), 0);
    // The rules are tried in order and the first match wins. In "ab cd", no break goes before the
    // space but one goes after it; in "well-known", one goes after the hyphen because letters sit
    // on both sides of it. The last cluster gets none.
    for (size_t i = 0; i + 1 < clusters.size(); ++i) {
      uint16_t a = clusters[i].flags, b = clusters[i + 1].flags;
      bool ok;
      if (a & kHardBreak) ok = true;
      else if (b & kSpace) ok = false;
      else if (a & (kSpace | kZeroWidthSpace)) ok = true;
      else if (b & kNoStart) ok = false;
      else if (a & kNoEnd) ok = false;
      else if ((a & kWide) || (b & kWide)) ok = true;
      else ok = (a & kHyphen) && i > 0 && (clusters[i - 1].flags & kLetter) && (b & kLetter);
      breakAfter[i] = ok;
    }
  }

  // Units past the end clamp to the end, which maps to clusters.size().
  size_t firstCluster(size_t unit) const { return clusterAt[std::min(unit, clusterAt.size() - 1)]; }

  // The resolved attributes that hold at unit (the last run's at the end, the default when empty).
  const Resolved* resolvedAt(size_t unit) const {
    if (clusters.empty()) return nullptr;
    size_t i = firstCluster(unit);
    return &resolved[clusters[std::min(i, clusters.size() - 1)].attr];
  }

  std::vector<Piece> pieces(size_t from, size_t to) const {
    std::vector<Piece> out;
    for (size_t i = from; i < to; ++i) out.push_back(Piece{&clusters[i], &resolved[clusters[i].attr], &text.units(), false, 0});
    return out;
  }

  // Clusters [first, last) of the units in range.
  std::pair<size_t, size_t> clustersIn(ns::Range range) const {
    // Starts at the cluster holding range.location, even if it began earlier, and takes every
    // cluster that starts before the range ends.
    size_t first = firstCluster(range.location);
    size_t last = first;
    while (last < clusters.size() && clusters[last].start < range.end()) ++last;
    return {first, last};
  }
};

Typesetter::Typesetter(const ns::AttributedString& string) : impl_(std::make_unique<Impl>(string)) {}
Typesetter::~Typesetter() = default;

const ns::AttributedString& Typesetter::attributedString() const { return impl_->text; }

// Returns how many units from start fit on a line: it adds advances cluster by cluster. At the
// first cluster that would overflow, it ends at the last wrap opportunity, or just before that
// cluster for char wrap or when there is none. For example, with "ab cd", advances of 10 and width
// 35, the space brings the sum to 30 and opens an opportunity, c would make 40, so 3 is returned
// and the space stays on the first line.
size_t Typesetter::suggestBreak(size_t start, double width, LineBreakMode mode) const {
  const auto& cl = impl_->clusters;
  const size_t n = impl_->text.length();
  if (start >= n) return 0;
  const bool unlimited = unlimitedWidth(width);
  const bool word = mode != LineBreakMode::CharWrap;
  const size_t first = impl_->firstCluster(start);
  double w = 0;
  size_t opportunity = std::numeric_limits<size_t>::max();
  for (size_t i = first; i < cl.size(); ++i) {
    const Cluster& c = cl[i];
    // A hard break ends the line after itself, so its units belong to this line.
    if (c.flags & kHardBreak) return c.end() - start;
    // A space never causes a break itself, even when its width passes the limit.
    if (c.flags & kSpace) {
      w += c.advance;
      if (impl_->breakAfter[i]) opportunity = i + 1;
      continue;
    }
    // The i > first test keeps at least one cluster per line, so a cluster wider than the line
    // still makes progress.
    if (!unlimited && i > first && w + c.advance > width + kEpsilon) {
      if (word && opportunity != std::numeric_limits<size_t>::max() && opportunity > first) {
        return cl[opportunity].start - start;
      }
      return c.start - start;
    }
    w += c.advance;
    if (!word || impl_->breakAfter[i]) opportunity = i + 1;
  }
  return n - start;
}

size_t Typesetter::suggestLineBreak(size_t start, double width) const {
  return suggestBreak(start, width, LineBreakMode::WordWrap);
}

size_t Typesetter::suggestClusterBreak(size_t start, double width) const {
  return suggestBreak(start, width, LineBreakMode::CharWrap);
}

// Returns the end of the paragraph holding index, including its break, or the text's length when
// no break follows.
size_t Typesetter::paragraphEnd(size_t index) const {
  const auto& cl = impl_->clusters;
  for (size_t i = impl_->firstCluster(index); i < cl.size(); ++i) {
    if (cl[i].flags & kParagraphBreak) return cl[i].end();
  }
  return impl_->text.length();
}

// The range is clamped to the text. An empty range gives a glyphless line whose metrics come from
// the attributes at its location.
Line Typesetter::createLine(ns::Range range) const {
  const size_t n = impl_->text.length();
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  auto [first, last] = impl_->clustersIn(range);
  // clustersIn still takes the cluster holding the location, so an empty range must drop it here.
  if (range.length == 0) last = first;
  return assemble(impl_->pieces(first, last), range, impl_->resolvedAt(range.location), false);
}

// Returns the plain line when it fits and no token is forced. Otherwise it keeps as many clusters
// as fit beside the token, at the end, start or middle by type, and trims spaces next to the
// token.
Line Typesetter::createTruncatedLine(ns::Range range, double width, TruncationType type,
                                     const ns::AttributedString* token, bool forceToken) const {
  const size_t n = impl_->text.length();
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  auto [first, last] = impl_->clustersIn(range);
  if (range.length == 0) last = first;
  const auto& cl = impl_->clusters;
  // The break that ends the line is not part of what is shown.
  while (last > first && (cl[last - 1].flags & kHardBreak)) --last;
  double total = 0;
  for (size_t i = first; i < last; ++i) total += cl[i].advance;
  const bool unlimited = unlimitedWidth(width);
  if (!forceToken && (unlimited || total <= width + kEpsilon)) return createLine(range);

  // The token takes the attributes of the text where the cut falls.
  size_t cutUnit = range.location;
  if (last > first) {
    // The cut is at the last cluster for End, the middle one for Middle and the first for Start.
    // Unless a token is given, it is built in the attributes at that cluster.
    if (type == TruncationType::End) cutUnit = cl[last - 1].start;
    if (type == TruncationType::Middle) cutUnit = cl[first + (last - first) / 2].start;
    if (type == TruncationType::Start) cutUnit = cl[first].start;
  }
  const Resolved* at = impl_->resolvedAt(cutUnit);
  ns::AttributedString tokenText =
      token ? *token : ns::AttributedString(kTruncationToken, at ? at->attributes : ns::Attributes{});
  Typesetter tokenSetter(tokenText);
  const auto& tcl = tokenSetter.impl_->clusters;
  double tokenWidth = 0;
  for (const auto& c : tcl) tokenWidth += c.advance;
  // Room is what the text may take beside the token; when the token alone is wider than the line,
  // only the token is shown.
  const double room = unlimited ? std::numeric_limits<double>::infinity() : width - tokenWidth;

  auto tokenPieces = [&](size_t location) {
    std::vector<Piece> out;
    for (const auto& c : tcl) {
      out.push_back(Piece{&c, &tokenSetter.impl_->resolved[c.attr], &tokenSetter.impl_->text.units(), true, location});
    }
    return out;
  };
  auto trimTrailingSpaces = [&](size_t from, size_t to) {
    while (to > from && (cl[to - 1].flags & kSpace)) --to;
    return to;
  };
  auto trimLeadingSpaces = [&](size_t from, size_t to) {
    while (from < to && (cl[from].flags & kSpace)) ++from;
    return from;
  };
  std::vector<Piece> pieces;
  auto append = [&](std::vector<Piece> more) { pieces.insert(pieces.end(), more.begin(), more.end()); };

  if (!(room >= 0)) {
    append(tokenPieces(cutUnit));
    return assemble(pieces, range, at, true);
  }
  // The text fits with the token after it (forced), or the cut is at the end.
  if (type == TruncationType::End || total + tokenWidth <= width + kEpsilon || unlimited) {
    size_t keep = first;
    double w = 0;
    while (keep < last && w + cl[keep].advance <= room + kEpsilon) w += cl[keep++].advance;
    keep = trimTrailingSpaces(first, keep);
    append(impl_->pieces(first, keep));
    // The token reports the string index of the first cluster dropped, or the text's end.
    append(tokenPieces(keep < cl.size() ? cl[keep].start : n));
    return assemble(pieces, range, at, true);
  }
  if (type == TruncationType::Start) {
    size_t from = last;
    double w = 0;
    while (from > first && w + cl[from - 1].advance <= room + kEpsilon) w += cl[--from].advance;
    from = trimLeadingSpaces(from, last);
    append(tokenPieces(from < cl.size() ? cl[from].start : n));
    append(impl_->pieces(from, last));
    return assemble(pieces, range, at, true);
  }
  // Middle: the head takes up to half the room, the tail what is left.
  size_t headEnd = first;
  double head = 0;
  while (headEnd < last && head + cl[headEnd].advance <= room / 2 + kEpsilon) head += cl[headEnd++].advance;
  size_t tailStart = last;
  double tail = 0;
  while (tailStart > headEnd && head + tail + cl[tailStart - 1].advance <= room + kEpsilon) {
    tail += cl[--tailStart].advance;
  }
  size_t keptHead = trimTrailingSpaces(first, headEnd);
  tailStart = trimLeadingSpaces(tailStart, last);
  append(impl_->pieces(first, keptHead));
  append(tokenPieces(keptHead < cl.size() ? cl[keptHead].start : n));
  append(impl_->pieces(tailStart, last));
  return assemble(pieces, range, at, true);
}

Line Line::withAttributedString(const ns::AttributedString& string) {
  Typesetter setter(string);
  return setter.createLine(ns::Range{0, string.length()});
}

// Lines are put together here, from clusters of this text and of a token's.
Line Typesetter::assemble(const std::vector<Piece>& pieces, ns::Range range, const Resolved* fallback, bool truncated) {
  // Pieces are laid out left to right from x 0, and a new glyph run starts whenever the resolved
  // attributes or the token side change.
  Line line;
  line.range_ = range;
  line.truncated_ = truncated;
  double x = 0;
  GlyphRun* run = nullptr;
  const Resolved* current = nullptr;
  bool currentIsToken = false;
  for (const Piece& p : pieces) {
    const Cluster& c = *p.cluster;
    if (!run || p.resolved != current || p.token != currentIsToken) {
      current = p.resolved;
      currentIsToken = p.token;
      GlyphRun r;
      r.attributes = current->attributes;
      r.font = current->font;
      r.baselineOffset = current->baselineOffset;
      r.x = x;
      // A baseline offset raises the run: it adds to ascent and takes from descent.
      r.ascent = r.font.ascender() + r.baselineOffset;
      r.descent = -r.font.descender() - r.baselineOffset;
      r.leading = r.font.leading();
      r.range = ns::Range{p.token ? p.tokenLocation : c.start, 0};
      line.runs_.push_back(std::move(r));
      run = &line.runs_.back();
    }
    Glyph g;
    g.range = p.token ? ns::Range{p.tokenLocation, 0} : ns::Range{c.start, c.length};
    g.units = p.units->substr(c.start, c.length);
    g.x = x;
    g.advance = c.advance;
    // Token glyphs leave the run's range empty at the token location, so string lookups never land
    // inside the token.
    if (!p.token) run->range.length = c.end() - run->range.location;
    x += c.advance;
    run->width += c.advance;
    run->glyphs.push_back(std::move(g));
  }
  line.width_ = x;
  if (line.runs_.empty()) {
    // An empty line still gets the height of the font at its location, or of the default text font
    // for empty text.
    Font font = fallback ? fallback->font : defaultTextFont();
    double offset = fallback ? fallback->baselineOffset : 0;
    line.ascent_ = font.ascender() + offset;
    line.descent_ = -font.descender() - offset;
    line.leading_ = font.leading();
  } else {
    // Starting below any value lets the tallest run set ascent and descent even when they are
    // negative.
    line.ascent_ = line.descent_ = -std::numeric_limits<double>::infinity();
    for (const auto& r : line.runs_) {
      line.ascent_ = std::max(line.ascent_, r.ascent);
      line.descent_ = std::max(line.descent_, r.descent);
      line.leading_ = std::max(line.leading_, r.leading);
    }
  }
  // Trailing spaces and breaks count as trailing whitespace, with breaks adding 0; the count stops
  // at a token or any other cluster.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (it->token || !(it->cluster->flags & (kSpace | kHardBreak))) break;
    line.trailingWhitespace_ += it->cluster->advance;
  }
  return line;
}

}  // namespace ui

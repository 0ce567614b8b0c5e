/*
 * Supplies glyph outlines in ems for drawing text, read from two FreeType faces held in one
 * process-wide FontState behind a mutex. The faces open lazily on the first glyphOutline or
 * glyphFontError call. A failure is recorded once and is not retried until a path setter calls
 * close, which also empties the outline cache. glyphOutline tries the Latin face first for
 * characters before kFirstCjkCharacter and falls back to the CJK face. It turns each loaded
 * outline into a Path through the Decomposer callbacks and caches the result, a null one included.
 */
#include "platform/graphics/glyph_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <mutex>

#include "platform/foundation/log.h"

namespace gfx {

namespace {

// Characters from here on are the CJK face's, whatever the Latin face holds.
constexpr char32_t kFirstCjkCharacter = 0x2E80;

struct Face {
  std::string path;
  const char* package;
  const char* withoutIt;  // what drawing does instead, for the log
  FT_Face face = nullptr;
  std::optional<std::string> error;

  void open(FT_Library library) {
    // The zero units_per_EM check matters because readOutline divides by it to turn font units
    // into ems.
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || !face || face->units_per_EM == 0) {
      if (face) FT_Done_Face(face);
      face = nullptr;
      error = "no usable glyph font at " + path + " (Debian package " + package + ", see scripts/deps.sh)";
      ns::logf("gfx: %s; %s", error->c_str(), withoutIt);
    }
  }
  void close() {
    if (face) FT_Done_Face(face);
    face = nullptr;
    error.reset();
  }
};

struct FontState {
  std::mutex mutex;
  bool opened = false;
  std::optional<std::string> error;
  FT_Library library = nullptr;
  Face cjk{kDefaultGlyphFontPath, "fonts-wqy-microhei", "text is drawn as boxes"};
  Face latin{kDefaultLatinGlyphFontPath, "fonts-liberation2", "Latin letters come from the CJK font"};
  std::map<char32_t, std::shared_ptr<const GlyphOutline>> outlines;

  void close() {
    cjk.close();
    latin.close();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    opened = false;
    error.reset();
    outlines.clear();
  }

  // Opens the fonts on first use; each error names the path and the package that brings it.
  void open() {
    if (opened) return;
    // Set before anything can fail, so a failed start is not retried on every lookup; only close()
    // clears it.
    opened = true;
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      error = "cannot start FreeType";
      ns::logf("gfx: %s; text is drawn as boxes", error->c_str());
      return;
    }
    cjk.open(library);
    latin.open(library);
    // The CJK face's error is reported first; a Latin-only error still leaves the CJK face drawing
    // every character.
    error = cjk.error ? cjk.error : latin.error;
  }
};

FontState& state() {
  static FontState* shared = new FontState;  // never destroyed: drawing may run at exit
  return *shared;
}

// Turns font units into ems and flips y so it grows downwards: with 2048 units per em, a point at
// (1024, 512) becomes (0.5, -0.25).
struct Decomposer {
  Path path;
  double unit;
  Point at(const FT_Vector* v) const { return {v->x * unit, -v->y * unit}; }
};

// Each new contour first closes the one before it, and readOutline closes the last one after
// decomposition. Returning 0 lets FreeType go on.
int moveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->path.closeSubpath();
  d->path.moveTo(d->at(to));
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->path.lineTo(d->at(to));
  return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->path.quadCurveTo(d->at(control), d->at(to));
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->path.curveTo(d->at(c1), d->at(c2), d->at(to));
  return 0;
}

std::shared_ptr<const GlyphOutline> readOutline(FT_Face face, char32_t character, bool proportional) {
  if (!face) return nullptr;
  FT_UInt index = FT_Get_Char_Index(face, character);
  if (index == 0) return nullptr;
  // Unscaled and unhinted, so the outline stays in font units and the Decomposer's 1/units_per_EM
  // gives ems.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  Decomposer d{Path{}, 1.0 / face->units_per_EM};
  FT_Outline_Funcs funcs{};
  funcs.move_to = moveTo;
  funcs.line_to = lineTo;
  funcs.conic_to = conicTo;
  funcs.cubic_to = cubicTo;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0) return nullptr;
  d.path.closeSubpath();
  auto outline = std::make_shared<GlyphOutline>();
  outline->path = std::move(d.path);
  // The loaded metrics are in font units too, so the advance is divided the same way.
  outline->advance = static_cast<double>(slot->metrics.horiAdvance) / face->units_per_EM;
  outline->proportional = proportional;
  return outline;
}

}  // namespace

std::string glyphFontPath() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().cjk.path;
}

void setGlyphFontPath(std::string path) {
  FontState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // close() drops both faces and every cached outline, so the next lookup reopens both faces, the
  // new path included.
  s.close();
  s.cjk.path = path.empty() ? kDefaultGlyphFontPath : std::move(path);
}

std::string latinGlyphFontPath() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().latin.path;
}

void setLatinGlyphFontPath(std::string path) {
  FontState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.close();
  s.latin.path = path.empty() ? kDefaultLatinGlyphFontPath : std::move(path);
}

std::optional<std::string> glyphFontError() {
  FontState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.open();
  return s.error;
}

std::shared_ptr<const GlyphOutline> glyphOutline(char32_t character) {
  FontState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.open();
  auto it = s.outlines.find(character);
  if (it != s.outlines.end()) return it->second;
  std::shared_ptr<const GlyphOutline> outline;
  // A missing Latin face or glyph gives nullptr here, which lets the CJK face answer instead.
  if (character < kFirstCjkCharacter) outline = readOutline(s.latin.face, character, true);
  if (!outline) outline = readOutline(s.cjk.face, character, false);
  // Misses are cached as nullptr too, so a character that no face has is not looked up again.
  s.outlines.emplace(character, outline);
  return outline;
}

}  // namespace gfx

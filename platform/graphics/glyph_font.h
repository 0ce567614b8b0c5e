// The fonts that bitmap contexts draw text with, found by path and read with FreeType: one
// packaged TrueType collection with CJK coverage (Debian's fonts-wqy-microhei) and one
// proportional Latin face (Debian's fonts-liberation2), both installed by scripts/deps.sh. A
// character comes from the Latin face when it lies before the CJK blocks and the face has it,
// otherwise from the CJK face; both stand on the same baseline at the same size.
//
// Layout never asks them anything: the kit's deterministic font model places every glyph, and
// drawing fits the real outlines into those places (a run of Latin letters keeps its own
// proportions across the run's span), so measurements do not depend on which fonts are installed.
//
// Outlines are read once per character and kept for the life of the process, the faces opened
// once. Threads: any; lookups are serialised. Failure: a missing or unreadable font is reported by
// glyphFontError (and logged once when drawing first needs it); a missing Latin face leaves Latin
// letters to the CJK face, a missing CJK face makes glyphOutline answer nullptr for the rest.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/path.h"

namespace gfx {

inline constexpr const char* kDefaultGlyphFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline constexpr const char* kDefaultLatinGlyphFontPath =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The font files in use; an empty path goes back to the default. Changing either path drops the
// outlines read so far.
std::string glyphFontPath();
void setGlyphFontPath(std::string path);
std::string latinGlyphFontPath();
void setLatinGlyphFontPath(std::string path);

// Why a font cannot be used (the CJK face's fault first), or nullopt when both can.
std::optional<std::string> glyphFontError();

// One character's outline in ems: the pen at (0, 0) on the baseline, y growing downwards (as
// the kit's coordinates do), and its advance in ems. Proportional outlines come from the Latin
// face, whose letters are set by their own advances rather than one to a layout box.
struct GlyphOutline {
  Path path;
  double advance = 0;
  bool proportional = false;
};

// nullptr when no font has a glyph for the character.
std::shared_ptr<const GlyphOutline> glyphOutline(char32_t character);

}  // namespace gfx

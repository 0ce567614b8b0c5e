// The font that bitmap contexts draw text with: one packaged TrueType collection with CJK
// coverage (Debian's fonts-wqy-microhei, installed by scripts/deps.sh), read with FreeType and
// found by path. Layout never asks it anything: the kit's deterministic font model places every
// glyph, and drawing fits the real outline into that place, so measurements do not depend on
// which font is installed.
//
// Outlines are read once per character and kept for the life of the process. Threads: any;
// lookups are serialised. Failure: a missing or unreadable font is reported by glyphFontError
// (and logged once when drawing first needs it); glyphOutline then answers nullptr.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/path.h"

namespace gfx {

inline constexpr const char* kDefaultGlyphFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The font file in use; setGlyphFontPath("") goes back to the default. Changing the path drops
// the outlines read so far.
std::string glyphFontPath();
void setGlyphFontPath(std::string path);

// Why the font cannot be used, or nullopt when it can.
std::optional<std::string> glyphFontError();

// One character's outline in ems: the pen at (0, 0) on the baseline, y growing downwards (as
// the kit's coordinates do), and its advance in ems.
struct GlyphOutline {
  Path path;
  double advance = 0;
};

// nullptr when the font is missing or has no glyph for the character.
std::shared_ptr<const GlyphOutline> glyphOutline(char32_t character);

}  // namespace gfx

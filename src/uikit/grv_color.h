// Colours as the toolkit's callers write them: hex strings and 0-255 integers. Pure functions,
// thread-safe.
#pragma once

#include <string_view>

#include "platform/graphics/color.h"

namespace GRVColor {

// "#rrggbb" or "rrggbb" (every "#" is removed first): each pair read as hexadecimal up to its
// first non-hex character (no digits read as 0), alpha 1. Fewer than six characters after the
// removal is outside the contract; the missing channels read as 0.
gfx::Color colorWithHex(std::string_view hex);
// Each integer over 255; alpha as given.
gfx::Color colorWithRedUseInteger(int red, int green, int blue, double alpha);

}  // namespace GRVColor

// QMStyle: the stretchable bundle pictures behind the screens' buttons and bubbles.
//
// Thread-safe (the named-image lookup is). Failure: nullptr when the bundle has no such picture.
#pragma once

#include <string>

#include "platform/graphics/image.h"

namespace QMStyle {

// The named picture stretching at its middle: left cap floor(width / 2), top cap
// floor(height / 2), in whole points.
gfx::ImagePtr stretchImageNamed(const std::string& name);

}  // namespace QMStyle

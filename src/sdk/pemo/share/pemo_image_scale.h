// UIImageScaleSizeToFill: shrinks a picture so that it covers a target size and keeps its middle,
// as the share kit's previews want. Pure function; any thread.
#pragma once

#include "platform/graphics/image.h"

// The picture itself when it already fits in width x height (pixels); otherwise a new picture of
// at most that size, scale 1, showing the middle of the source with its shorter side fitted.
// nullptr for no picture, a negative target, or a picture without pixels to draw.
gfx::ImagePtr UIImageScaleSizeToFill(const gfx::ImagePtr& image, float width, float height);

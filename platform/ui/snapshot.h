// View snapshots: a view tree drawn into a context or a picture, as the screen would show it:
// backgrounds with corner radii, borders, layer shadows, layer contents, image views' pictures by
// content mode, buttons' background pictures, text in real glyphs, custom drawRect drawing,
// explicit sublayers (shape layers' paths included), clipping, alpha and hidden views. Particles and layer masks
// are not drawn.
//
// Threads: main thread only (it reads views). Failure: a view too large for a bitmap gives
// nullptr; nothing throws.
#pragma once

#include <string>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace ui {

// Draws view and its subviews into context in the view's own coordinates (its bounds), without
// the view's own position and transform, as rendering a layer into a context does. Each view
// below it is placed by its position, anchor point, transform and bounds origin. Layout is not
// run. Views whose drawRect draws get the context as the current context while it runs.
void renderView(View& view, gfx::Context& context);

// A picture of view's bounds at scale (0 or less: the main screen's), not opaque. A window's
// picture is what a person would see: with the keyboard, while it is up, as a plain panel.
gfx::ImagePtr snapshotView(View& view, double scale = 0);

// snapshotView written as PNG to path; false when nothing could be drawn or written.
bool writeSnapshotPNG(View& view, const std::string& path, double scale = 0);

}  // namespace ui

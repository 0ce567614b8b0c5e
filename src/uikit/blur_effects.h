// Effects: lays a blurred copy of a view over the view and takes it away again; screens blur
// their content behind overlays this way.
//
// blur adds two subviews to the view, found again by their tags: kBlurImageViewTag, an image
// view holding the blurred picture, and above it kBlurCoverViewTag, a clear view that takes the
// touches inside the bounds. Both get the view's bounds as frame. The picture is taken at once
// (so it never races with later changes the main thread makes to the views), blurred on the
// background-priority global queue, and the overlay is added on the main queue afterwards.
// Calling blur twice stacks two overlays; each unBlur removes one of each.
//
// Threads: main thread only. Failure: a view whose picture can't be taken (empty or too large)
// gets the overlay with no picture; unBlur on a view never blurred does nothing.
#pragma once

#include <cstdint>

#include "platform/ui/view.h"

namespace Effects {

inline constexpr int64_t kBlurImageViewTag = -1;
inline constexpr int64_t kBlurCoverViewTag = -2;
// The Gaussian's radius, in points of the view.
inline constexpr double kBlurRadius = 5;

void blur(const ui::ViewPtr& view);
// Removes the first view tagged kBlurImageViewTag and the first tagged kBlurCoverViewTag found
// in the view and its descendants (the view itself included, as a tag lookup does).
void unBlur(const ui::ViewPtr& view);

}  // namespace Effects

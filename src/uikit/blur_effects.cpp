#include "src/uikit/blur_effects.h"

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image_kernels.h"
#include "platform/ui/image_view.h"
#include "platform/ui/snapshot.h"

namespace Effects {

void blur(const ui::ViewPtr& view) {
  if (!view) return;
  // The picture is taken here, on the main thread: the views may change as soon as we return.
  gfx::ImagePtr snapshot = ui::snapshotView(*view, 1);
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Background)->async([view, snapshot] {
    // Cropped to the input, so the soft edge a Gaussian spreads outside the picture is cut off.
    gfx::ImagePtr blurred = gfx::gaussianBlur(snapshot, kBlurRadius);
    ns::dispatch::mainQueue()->async([view, blurred] {
      auto imageView = std::make_shared<ui::ImageView>(view->bounds());
      imageView->setImage(blurred);
      imageView->setTag(kBlurImageViewTag);
      view->addSubview(imageView);
      auto cover = std::make_shared<ui::View>(view->bounds());
      cover->setBackgroundColor(gfx::Color::clearColor());
      cover->setTag(kBlurCoverViewTag);
      view->addSubview(cover);
    });
  });
}

void unBlur(const ui::ViewPtr& view) {
  if (!view) return;
  for (int64_t tag : {kBlurImageViewTag, kBlurCoverViewTag}) {
    if (auto found = view->viewWithTag(tag)) found->removeFromSuperview();
  }
}

}  // namespace Effects

/*
 * Implements the image view's constructors, image setter and sizing. Every constructor turns
 * touches off. While highlighted, the view shows its highlighted image if it has one and otherwise
 * falls back to the plain image.
 */
#include "platform/ui/image_view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ImageView, View, "UIImageView")

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const gfx::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(gfx::ImagePtr image)
    : View(gfx::Rect(gfx::Point{}, image ? image->size() : gfx::Size{})), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void ImageView::setImage(gfx::ImagePtr image) {
  // Setting the same image pointer again skips the redraw request.
  if (image == image_) return;
  image_ = std::move(image);
  setNeedsDisplay();
}

gfx::ImagePtr ImageView::displayedImage() const {
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const { return image_ ? image_->size() : gfx::Size{}; }

std::string ImageView::outlineText() const {
  auto shown = displayedImage();
  if (!shown) return {};
  return shown->name().empty() ? "image" : "image " + shown->name();
}

}  // namespace ui

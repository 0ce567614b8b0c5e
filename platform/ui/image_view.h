// ui::ImageView: a view that shows an image (or its highlighted image), scaled by its content
// mode, and can cycle through animation images. Takes no touches by default.
//
// Headless: the images are kept, not drawn. Threads: main thread only.
#pragma once

#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace ui {

class ImageView : public View {
  NS_DECLARE_CLASS(ImageView)
 public:
  ImageView();
  explicit ImageView(const gfx::Rect& frame);
  // Sized to the image.
  explicit ImageView(gfx::ImagePtr image);

  const gfx::ImagePtr& image() const { return image_; }
  virtual void setImage(gfx::ImagePtr image);
  const gfx::ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(gfx::ImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  // The image shown now: the highlighted one while highlighted (when there is one).
  gfx::ImagePtr displayedImage() const;

  const std::vector<gfx::ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<gfx::ImagePtr> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double d) { animationDuration_ = d; }
  void startAnimating() { animating_ = !animationImages_.empty(); }
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const { return animating_; }

  // The image's size (zero without one).
  gfx::Size sizeThatFits(gfx::Size size) const override;
  std::string outlineText() const override;

 private:
  gfx::ImagePtr image_;
  gfx::ImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::vector<gfx::ImagePtr> animationImages_;
  double animationDuration_ = 0;
  bool animating_ = false;
};

}  // namespace ui

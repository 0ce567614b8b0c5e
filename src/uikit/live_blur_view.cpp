/*
 * Builds the two inner views, blurs each new picture off the main thread and fades the blurred
 * copy and the glass as an observed scroll view moves. setOriginalImage bumps a generation counter
 * so that only the newest blur is applied. setTableView moves the offset observer from the old
 * scroll view to the new one, and the destructor removes it.
 */
#include "src/uikit/live_blur_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image_kernels.h"

NS_DEFINE_CLASS(LiveBlurView, ui::ImageView)

std::shared_ptr<LiveBlurView> LiveBlurView::initWithFrame(const gfx::Rect& frame) {
  auto view = std::make_shared<LiveBlurView>(frame);
  // The image view is added first, so the glass view added after it sits above the blurred copy.
  view->addSubview(view->backgroundImageView_);
  view->addSubview(view->backgroundGlassView_);
  return view;
}

LiveBlurView::LiveBlurView(const gfx::Rect& frame) : ui::ImageView(frame) {
  backgroundImageView_ = std::make_shared<ui::ImageView>(bounds());
  backgroundImageView_->setAlpha(0);
  backgroundImageView_->setContentMode(ui::ContentMode::ScaleToFill);
  backgroundImageView_->setBackgroundColor(gfx::Color::clearColor());
  backgroundGlassView_ = std::make_shared<ui::View>(bounds());
  backgroundGlassView_->setAlpha(0);
  backgroundGlassView_->setBackgroundColor(gfx::Color::whiteColor());
}

LiveBlurView::~LiveBlurView() {
  if (auto table = tableView_.lock()) table->removeContentOffsetObserver(this);
}

void LiveBlurView::setOriginalImage(gfx::ImagePtr image) {
  originalImage_ = image;
  setImage(image);
  // The counter changes and is compared only on the main thread; the background block merely
  // carries its own generation value.
  const uint64_t generation = ++imageGeneration_;
  ++pendingBlurs_;
  const double level = initialBlurLevel_;
  std::weak_ptr<LiveBlurView> weak = std::static_pointer_cast<LiveBlurView>(shared_from_this());
  ns::dispatch::createSerialQueue("Blur queue")->async([weak, image, level, generation] {
    gfx::ImagePtr blurred = blurryImage(image, level);
    ns::dispatch::mainQueue()->async([weak, blurred, generation] {
      auto self = weak.lock();
      if (!self) return;
      --self->pendingBlurs_;
      // A later picture's blur may have finished first; it must not be overwritten.
      if (generation != self->imageGeneration_) return;
      // Alpha goes back to 0, so a new blurred copy stays hidden until the next offset change.
      self->backgroundImageView_->setAlpha(0);
      self->backgroundImageView_->setImage(blurred);
    });
  });
}

int LiveBlurView::boxSizeForBlurLevel(double level) {
  // A level of 0.02 gives n = 2 and a box of 1. A level of 0.01 gives n = 1 and a box of -1, which
  // blurryImage turns into nullptr. NaN is not finite, so it gives 50 and a box of 49.
  int n = (level < 0 || level > 1 || !std::isfinite(level)) ? 50 : static_cast<int>(level * 100);
  return n - 1 - (n % 2);
}

gfx::ImagePtr LiveBlurView::blurryImage(const gfx::ImagePtr& image, double level) {
  const int box = boxSizeForBlurLevel(level);
  if (box < 1) return nullptr;
  return gfx::boxBlur(image, box);
}

void LiveBlurView::setTableView(const std::shared_ptr<ui::ScrollView>& tableView) {
  if (auto previous = tableView_.lock()) previous->removeContentOffsetObserver(this);
  tableView_ = tableView;
  if (tableView) {
    // The observer captures a raw this. It is removed, keyed by this, when another scroll view is
    // set and in the destructor.
    tableView->addContentOffsetObserver(this, [this](gfx::Point, gfx::Point offset) { contentOffsetDidChange(offset); });
  }
}

void LiveBlurView::contentOffsetDidChange(gfx::Point offset) {
  const double height = frame().size.height;
  if (!(height > 0)) return;  // nothing to fade over
  // With a height of 300, an offset y of 100 gives alpha 0.5 and 200 gives 1. Larger or negative
  // offsets pass to setAlpha unclamped.
  const double blurAlpha = offset.y / (2 * height / 3);
  backgroundImageView_->setAlpha(blurAlpha);
  if (glassEffectOn_) {
    // With a glass level of 0.2, a blurAlpha of 0.3 gives a glass alpha of 0.1, 0.5 gives 0.2 (the
    // cap), and 0.1 gives 0.
    backgroundGlassView_->setAlpha(std::max(0.0, std::min(blurAlpha - initialGlassLevel_, initialGlassLevel_)));
  }
}

void LiveBlurView::setGlassColor(const gfx::Color& color) {
  glassColor_ = color;
  // The color applies at once, but the glass's alpha still comes only from the offset.
  backgroundGlassView_->setBackgroundColor(color);
}

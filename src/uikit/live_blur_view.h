// LiveBlurView: an image view whose blurred copy fades in as a scroll view (a table) scrolls
// down, with an optional tinted glass layer above it.
//
// Made by initWithFrame, which adds the two inner views: backgroundImageView (the blurred copy,
// alpha 0, stretched to fill) then backgroundGlassView (white, alpha 0), both with the bounds as
// frame. setOriginalImage shows the sharp picture at once and blurs it on a serial queue of its
// own; the blurred copy arrives on the main queue. When pictures are set in quick succession the
// copy of the last one set is the one that stays, whatever order the blurs finish in.
//
// The scroll view is held weakly and observed while it is set; every change of its content offset
// sets the blurred copy's alpha to offset y / (two thirds of the view's height) and, with the
// glass on, the glass's alpha to that less initialGlassLevel, kept within 0..initialGlassLevel.
//
// Ownership: shared_ptr, like every view. Threads: main thread only, except blurryImage, which
// is pure. Failure: a blur level too small for a box (below 0.02), or a picture without pixels,
// blurs to nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

class LiveBlurView : public ui::ImageView {
  NS_DECLARE_CLASS(LiveBlurView)
 public:
  static std::shared_ptr<LiveBlurView> initWithFrame(const gfx::Rect& frame);
  // Use initWithFrame: the inner views can only be added once the view is owned.
  explicit LiveBlurView(const gfx::Rect& frame);
  ~LiveBlurView() override;

  const gfx::ImagePtr& originalImage() const { return originalImage_; }
  void setOriginalImage(gfx::ImagePtr image);

  std::shared_ptr<ui::ScrollView> tableView() const { return tableView_.lock(); }
  void setTableView(const std::shared_ptr<ui::ScrollView>& tableView);

  double initialBlurLevel() const { return initialBlurLevel_; }
  void setInitialBlurLevel(double level) { initialBlurLevel_ = level; }
  double initialGlassLevel() const { return initialGlassLevel_; }
  void setInitialGlassLevel(double level) { initialGlassLevel_ = level; }
  bool isGlassEffectOn() const { return glassEffectOn_; }
  void setIsGlassEffectOn(bool on) { glassEffectOn_ = on; }
  const gfx::Color& glassColor() const { return glassColor_; }
  void setGlassColor(const gfx::Color& color);

  const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
  void setBackgroundImageView(std::shared_ptr<ui::ImageView> view) { backgroundImageView_ = std::move(view); }
  const ui::ViewPtr& backgroundGlassView() const { return backgroundGlassView_; }
  void setBackgroundGlassView(ui::ViewPtr view) { backgroundGlassView_ = std::move(view); }

  // One box blur of the picture, the box's side from the level (boxSizeForBlurLevel), edges
  // extended; nullptr when the box would be empty or the picture has no pixels.
  static gfx::ImagePtr blurryImage(const gfx::ImagePtr& image, double level);
  // n = level x 100 (truncated), or 50 for a level outside 0..1; the box is n less one, less one
  // more when n is odd, so it is always odd: 0.9 gives 89, 0.5 gives 49, 0.25 gives 23.
  static int boxSizeForBlurLevel(double level);

  // Whether a blur started by setOriginalImage has not come back to the main queue yet.
  bool hasPendingBlur() const { return pendingBlurs_ > 0; }

  // The observation of the scroll view's content offset.
  void contentOffsetDidChange(gfx::Point offset);

 private:
  gfx::ImagePtr originalImage_;
  std::weak_ptr<ui::ScrollView> tableView_;
  double initialBlurLevel_ = 0.9;
  double initialGlassLevel_ = 0.2;
  bool glassEffectOn_ = false;
  gfx::Color glassColor_ = gfx::Color::whiteColor();
  std::shared_ptr<ui::ImageView> backgroundImageView_;
  ui::ViewPtr backgroundGlassView_;
  // Counts setOriginalImage calls, so only the last one's blur is shown.
  uint64_t imageGeneration_ = 0;
  int pendingBlurs_ = 0;
};

// UINotifyView: a small dark translucent box with rounded corners that shows a picture and a
// short text side by side, fades in, stays and fades out. The head-picture editor shows its
// notices with it.
//
// The parts (background, picture, text) are made on first use. The picture and the text form one
// centred row with no gap; the text label is as wide as the text, so a long text makes the row
// start left of the box rather than wrap. Opacity 0 hides picture and text and leaves a clear box.
// Ownership: held by shared_ptr like any view. Threads: main thread only; timing follows ns::Clock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class UINotifyView : public ui::View {
  NS_DECLARE_CLASS(UINotifyView)
 public:
  using Completion = std::function<void()>;

  static std::shared_ptr<UINotifyView> notifyViewWithImage(gfx::ImagePtr image, std::optional<std::string> text);
  static gfx::Rect defaultFrame() { return {0, 0, 280, 45}; }
  UINotifyView() = default;
  // initWithImage:text: on a toast already held by shared_ptr (the parts need their superview's
  // ownership); the parts are added in the order background, picture, text.
  void initWithImage(gfx::ImagePtr image, std::optional<std::string> text);

  // Fades in over speed seconds, holds for duration seconds, fades out over speed seconds; the
  // caller has already added the toast to a view (inView is not used).
  void presentWithDuration(double duration, double speed, const std::shared_ptr<ui::View>& inView,
                           Completion completion);
  void fadeAfter(double delay, double speed, Completion completion);

  double roundness() const { return roundness_; }
  void setRoundness(double roundness);
  const gfx::Color& borderColor() const { return borderColor_; }
  void setBorderColor(const gfx::Color& color);
  bool bordered() const { return bordered_; }
  void setBordered(bool bordered) { bordered_ = bordered; }
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr image);
  double destinationOpacity() const { return destinationOpacity_; }
  void setDestinationOpacity(double opacity) { destinationOpacity_ = opacity; }
  double currentOpacity() const { return currentOpacity_; }
  void setCurrentOpacity(double opacity);
  bool isAnimating() const { return isAnimating_; }
  void setIsAnimating(bool animating) { isAnimating_ = animating; }

  const std::shared_ptr<ui::View>& backgroundView();
  const std::shared_ptr<ui::ImageView>& imageView();
  const std::shared_ptr<ui::Label>& textLabel();
  void setBackgroundView(std::shared_ptr<ui::View> view) { backgroundView_ = std::move(view); }
  void setImageView(std::shared_ptr<ui::ImageView> view) { imageView_ = std::move(view); }
  void setTextLabel(std::shared_ptr<ui::Label> label) { textLabel_ = std::move(label); }

  void ajustTextAndImagePosition();

 private:
  double textWidth();

  gfx::ImagePtr image_;
  std::optional<std::string> text_;
  double roundness_ = 10;
  gfx::Color borderColor_ = gfx::Color::clearColor();
  bool bordered_ = false;
  double destinationOpacity_ = 0.75;
  double currentOpacity_ = 0;
  bool isAnimating_ = false;
  std::shared_ptr<ui::View> backgroundView_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> textLabel_;
};

// NSObject(PerformBlockAfterDelay): runs the block after delay seconds of the clock, on the
// current run loop; the receiver is kept alive until then.
namespace PerformBlockAfterDelay {
void performBlock(const std::shared_ptr<ns::Object>& receiver, std::function<void()> block, double delay);
}

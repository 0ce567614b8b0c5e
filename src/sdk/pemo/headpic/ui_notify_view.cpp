/*
 * A toast view whose three parts, a rounded background, a picture and a text label, are each built
 * on the first call of their getter from the view's fields at that moment. initWithImage sets the
 * defaults and the 280x45 frame before adding the parts, then centres picture and text as one row.
 * The setters store their value and update a part only if it already exists. presentWithDuration
 * animates the opacity up to destinationOpacity_, then fadeAfter waits on the run loop and
 * animates it back to 0 before calling the completion.
 */
#include "src/sdk/pemo/headpic/ui_notify_view.h"

#include "platform/foundation/run_loop.h"
#include "platform/ui/font.h"
#include "platform/ui/layer.h"
#include "platform/ui/string_drawing.h"

NS_DEFINE_CLASS(UINotifyView, ui::View)

namespace {
ui::Font textFont() { return ui::Font::boldSystemFontOfSize(14); }
}  // namespace

void PerformBlockAfterDelay::performBlock(const std::shared_ptr<ns::Object>& receiver, std::function<void()> block,
                                          double delay) {
  if (!block) return;
  // The receiver is captured only to keep it alive until the block runs; an empty block schedules
  // nothing.
  ns::RunLoop::current().performAfter(delay, [receiver, block = std::move(block)] { block(); });
}

std::shared_ptr<UINotifyView> UINotifyView::notifyViewWithImage(gfx::ImagePtr image, std::optional<std::string> text) {
  auto toast = std::make_shared<UINotifyView>();
  toast->initWithImage(std::move(image), std::move(text));
  return toast;
}

void UINotifyView::initWithImage(gfx::ImagePtr image, std::optional<std::string> text) {
  image_ = std::move(image);
  text_ = std::move(text);
  roundness_ = 10;
  borderColor_ = gfx::Color::clearColor();
  destinationOpacity_ = 0.75;
  currentOpacity_ = 0;
  // The frame is set before the parts are made, because the background takes the view's bounds
  // when it is created.
  setFrame(defaultFrame());
  addSubview(backgroundView());
  addSubview(imageView());
  addSubview(textLabel());
  ajustTextAndImagePosition();
}

double UINotifyView::textWidth() {
  const double height = backgroundView()->bounds().size.height;
  // A width bound of 1e9 keeps the text on one line, so the result is its full single-line width;
  // missing text measures as empty.
  return ui::sizeWithFont(text_.value_or(""), textFont(), {1e9, height}, ui::LineBreakMode::WordWrap).width;
}

const std::shared_ptr<ui::View>& UINotifyView::backgroundView() {
  if (!backgroundView_) {
    // The bounds are copied once, so a later frame change does not resize the background.
    backgroundView_ = std::make_shared<ui::View>(bounds());
    backgroundView_->layer()->setCornerRadius(roundness_);
    backgroundView_->layer()->setBorderWidth(1);
    backgroundView_->layer()->setBorderColor(borderColor_);
    backgroundView_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0));
  }
  return backgroundView_;
}

const std::shared_ptr<ui::ImageView>& UINotifyView::imageView() {
  if (!imageView_) {
    // The artwork is drawn at double resolution.
    const gfx::Size size = image_ ? gfx::Size{image_->size().width / 2, image_->size().height / 2} : gfx::Size{};
    // A null picture gives a zero-size view; a 60x60 image gives a 30x30 frame.
    imageView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, size.width, size.height});
    imageView_->setBackgroundColor(gfx::Color::clearColor());
    imageView_->setImage(image_);
    imageView_->setAlpha(0);
  }
  return imageView_;
}

const std::shared_ptr<ui::Label>& UINotifyView::textLabel() {
  if (!textLabel_) {
    const gfx::Rect image = imageView()->frame();
    textLabel_ = std::make_shared<ui::Label>(
        gfx::Rect{image.origin.x + image.size.width, 0, textWidth(), backgroundView()->bounds().size.height});
    textLabel_->setFont(textFont());
    textLabel_->setTextColor(gfx::Color::whiteColor());
    textLabel_->setBackgroundColor(gfx::Color::clearColor());
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setNumberOfLines(0);
    textLabel_->setAlpha(0);
    textLabel_->setText(text_.value_or(""));
  }
  return textLabel_;
}

void UINotifyView::ajustTextAndImagePosition() {
  const gfx::Size box = backgroundView()->bounds().size;
  gfx::Rect image = imageView()->frame();
  const double width = textWidth();
  // With a 280x45 box, a 30x30 picture and text 100 wide, x = (280 - 30 - 100) / 2 = 75 and y =
  // 7.5, and the label sits at x 105, 100 wide and 45 tall; text wider than 250 makes x negative.
  image.origin.x = (box.width - image.size.width - width) / 2;
  image.origin.y = (box.height - image.size.height) / 2;
  imageView()->setFrame(image);
  textLabel()->setFrame({image.origin.x + image.size.width, 0, width, box.height});
}

void UINotifyView::setRoundness(double roundness) {
  roundness_ = roundness;
  // Only an existing background is updated; otherwise the stored value is used when it is built.
  if (backgroundView_) backgroundView_->layer()->setCornerRadius(roundness);
}

void UINotifyView::setBorderColor(const gfx::Color& color) {
  borderColor_ = color;
  if (backgroundView_) backgroundView_->layer()->setBorderColor(color);
}

void UINotifyView::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  if (textLabel_) textLabel_->setText(text_.value_or(""));
  ajustTextAndImagePosition();
}

void UINotifyView::setImage(gfx::ImagePtr image) {
  image_ = std::move(image);
  if (imageView_) {
    imageView_->setImage(image_);
    gfx::Rect frame = imageView_->frame();
    // Same halving as imageView, so a replaced picture keeps the double-resolution sizing.
    frame.size = image_ ? gfx::Size{image_->size().width / 2, image_->size().height / 2} : gfx::Size{};
    imageView_->setFrame(frame);
  }
  ajustTextAndImagePosition();
}

void UINotifyView::setCurrentOpacity(double opacity) {
  // Picture and text are either fully shown or hidden; only the background carries the fraction,
  // so at 0.75 they are opaque over black at 0.75 alpha.
  const double parts = opacity > 0 ? 1.0 : 0.0;
  imageView()->setAlpha(parts);
  textLabel()->setAlpha(parts);
  backgroundView()->setBackgroundColor(gfx::Color::blackColor().withAlpha(opacity));
  currentOpacity_ = opacity;
}

void UINotifyView::presentWithDuration(double duration, double speed, const std::shared_ptr<ui::View>&,
                                       Completion completion) {
  // Goes back to false only when the fade-out in fadeAfter finishes.
  isAnimating_ = true;
  // The closures hold the toast strongly, so it lives until the animations and the delay are over.
  auto self = std::static_pointer_cast<UINotifyView>(shared_from_this());
  ui::View::animateWithDuration(
      speed, [self] { self->setCurrentOpacity(self->destinationOpacity_); },
      [self, duration, speed, completion](bool finished) {
        if (finished) self->fadeAfter(duration, speed, completion);
      });
}

void UINotifyView::fadeAfter(double delay, double speed, Completion completion) {
  auto self = std::static_pointer_cast<UINotifyView>(shared_from_this());
  PerformBlockAfterDelay::performBlock(
      self,
      [self, speed, completion] {
        ui::View::animateWithDuration(
            speed, [self] { self->setCurrentOpacity(0); },
            [self, completion](bool finished) {
              // An interrupted fade-out leaves isAnimating_ set and skips the completion.
              if (!finished) return;
              self->isAnimating_ = false;
              if (completion) completion();
            });
      },
      delay);
}

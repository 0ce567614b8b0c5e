/*
 * Lays out one side-menu item and shows touch feedback on it. init builds the item and attaches
 * its picture and caption, and layoutSubviews places both from the item's height. The touch
 * handlers switch the background between the stored original colour and a darkened copy of it, so
 * that colour must be set through setOriginalBackgroundColor for the feedback to work.
 */
#include "src/uikit/gl_menu_item_view.h"

#include <algorithm>

#include "platform/ui/font.h"

NS_DEFINE_CLASS(GLMenuItemView, ui::View)

std::shared_ptr<GLMenuItemView> GLMenuItemView::init() {
  auto item = std::make_shared<GLMenuItemView>();
  item->addSubview(item->imageView_);
  item->addSubview(item->label_);
  return item;
}

GLMenuItemView::GLMenuItemView()
    : imageView_(std::make_shared<ui::ImageView>()), label_(std::make_shared<ui::Label>()) {
  imageView_->setBackgroundColor(gfx::Color::clearColor());
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  label_->setBackgroundColor(gfx::Color::clearColor());
}

void GLMenuItemView::setOriginalBackgroundColor(std::optional<gfx::Color> color) {
  originalBackgroundColor_ = color;
  setBackgroundColor(std::move(color));
}

// The picture is centred correctly only on a square item: at height 75 it is centred at (37.5,
// 37.5). The caption is as wide as the item and centred at y = 90, so it spans 65 to 115 and
// mostly hangs below the item.
void GLMenuItemView::layoutSubviews() {
  const double h = bounds().size.height;
  imageView_->setFrame(gfx::Rect(0, 0, kImageSide, kImageSide));
  imageView_->setCenter({h / 2, h / 2});
  label_->setFrame(gfx::Rect(0, 0, bounds().size.width, kCaptionHeight));
  label_->setCenter({h / 2, h + kCaptionDrop});
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setFont(ui::Font::systemFontOfSize(kCaptionFontSize));
  label_->setTextColor(gfx::Color::whiteColor());
}

std::optional<gfx::Color> GLMenuItemView::darkenedColor(const std::optional<gfx::Color>& color) {
  if (!color) return std::nullopt;
  // Both colour spaces answer in red, green and blue, as the platform's colours do.
  gfx::Color::RGBA c = color->getRGBA();
  // Each channel drops by kTouchDarkening and stops at 0, so (0.2, 0.5, 1, 0.25) becomes (0, 0.2,
  // 0.7, 0.25).
  auto darker = [](double v) { return std::max(v - kTouchDarkening, 0.0); };
  return gfx::Color::rgba(darker(c.red), darker(c.green), darker(c.blue), c.alpha);
}

void GLMenuItemView::touchesBegan(const std::vector<ui::Touch>& /*touches*/) {
  // A colour with nothing to darken leaves the background as it is rather than failing the touch.
  if (auto darker = darkenedColor(originalBackgroundColor_)) setBackgroundColor(darker);
}

void GLMenuItemView::touchesEnded(const std::vector<ui::Touch>& /*touches*/) {
  setBackgroundColor(originalBackgroundColor_);
}

void GLMenuItemView::touchesCancelled(const std::vector<ui::Touch>& /*touches*/) {
  setBackgroundColor(originalBackgroundColor_);
}

// GLMenuItemView: one round item of the side menu: a picture in the middle and a caption just
// below the item, outside its bounds.
//
// Made by init, which adds the image view (clear, aspect fit) and the label (clear). While a
// finger is down on the item its background is originalBackgroundColor darkened by 0.3 in each
// colour component (alpha kept); lifting or cancelling restores originalBackgroundColor.
//
// Ownership: shared_ptr. Threads: main thread only. Failure: an item without an
// originalBackgroundColor keeps its background on touch (nothing to darken); nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/color.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class GLMenuItemView : public ui::View {
  NS_DECLARE_CLASS(GLMenuItemView)
 public:
  // The picture's side and the caption's height, in points; the caption's centre lies
  // kCaptionDrop points below the item.
  static constexpr double kImageSide = 49;
  static constexpr double kCaptionHeight = 50;
  static constexpr double kCaptionDrop = 15;
  static constexpr double kCaptionFontSize = 14;
  // How much darker an item shows under a finger.
  static constexpr double kTouchDarkening = 0.3;

  static std::shared_ptr<GLMenuItemView> init();
  // Use init: the subviews can only be added once the view is owned.
  GLMenuItemView();

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<ui::ImageView> view) { imageView_ = std::move(view); }
  int32_t itemIndex() const { return itemIndex_; }
  void setItemIndex(int32_t index) { itemIndex_ = index; }
  const std::optional<gfx::Color>& originalBackgroundColor() const { return originalBackgroundColor_; }
  // Also the view's background colour.
  void setOriginalBackgroundColor(std::optional<gfx::Color> color);
  const std::shared_ptr<ui::Label>& label() const { return label_; }
  void setLabel(std::shared_ptr<ui::Label> label) { label_ = std::move(label); }

  void layoutSubviews() override;

  void touchesBegan(const std::vector<ui::Touch>& touches) override;
  void touchesEnded(const std::vector<ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<ui::Touch>& touches) override;

  // The colour darkened as a touch shows it; nullopt when there is no colour to darken.
  static std::optional<gfx::Color> darkenedColor(const std::optional<gfx::Color>& color);

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  int32_t itemIndex_ = 0;
  std::optional<gfx::Color> originalBackgroundColor_;
  std::shared_ptr<ui::Label> label_;
};

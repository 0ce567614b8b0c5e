// ui::Button: a control with a title, an image and a background image per state (normal,
// highlighted, disabled, selected; a state without its own value shows the normal one), a title
// colour per state, and content, title and image insets. The title and image sit side by side,
// centred; sizeToFit measures them with the kit's text metrics.
//
// Headless: the current values are shown through its title label and image view subviews.
// Threads: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace ui {

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
  NS_DECLARE_CLASS(Button)
 public:
  Button();
  explicit Button(const gfx::Rect& frame);
  static std::shared_ptr<Button> buttonWithType(ButtonType type);

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(std::optional<gfx::Color> color, unsigned state);
  std::optional<gfx::Color> titleColorForState(unsigned state) const;
  void setImage(gfx::ImagePtr image, unsigned state);
  gfx::ImagePtr imageForState(unsigned state) const;
  void setBackgroundImage(gfx::ImagePtr image, unsigned state);
  gfx::ImagePtr backgroundImageForState(unsigned state) const;

  // The values for the current state.
  std::string currentTitle() const;
  gfx::Color currentTitleColor() const;
  gfx::ImagePtr currentImage() const;
  gfx::ImagePtr currentBackgroundImage() const;

  std::shared_ptr<Label> titleLabel();
  std::shared_ptr<ImageView> imageView();

  gfx::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(gfx::EdgeInsets i);
  gfx::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(gfx::EdgeInsets i);
  gfx::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(gfx::EdgeInsets i);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool a) { adjustsImageWhenHighlighted_ = a; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  // Image width plus title width, the taller of the two, plus the content insets.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  // The title; a button that shows only a picture is told by the picture's name, as an image
  // view is ("image NAME").
  std::string outlineText() const override;

 private:
  template <typename T>
  static T lookup(const std::map<unsigned, T>& values, unsigned state);
  void ensureSubviews();
  void updateContent();

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, gfx::Color> titleColors_;
  std::map<unsigned, gfx::ImagePtr> images_;
  std::map<unsigned, gfx::ImagePtr> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  bool attached_ = false;
  gfx::EdgeInsets contentInsets_;
  gfx::EdgeInsets titleInsets_;
  gfx::EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace ui

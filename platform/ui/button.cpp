/*
 * Keeps titles, title colours, images and background images in maps keyed by the control-state
 * mask, and resolves the value for the current state with fallbacks. It pushes the resolved values
 * into a title label and an image view laid out side by side. Every setter and every state change
 * calls updateContent, which attaches the subviews on first use, refreshes them and requests
 * layout. sizeThatFits and layoutSubviews measure the same current title and image.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>

namespace ui {

NS_DEFINE_CLASS_NAMED(Button, Control, "UIButton")

Button::Button() : titleLabel_(std::make_shared<Label>()), imageView_(std::make_shared<ImageView>()) {
  // These are the defaults for Custom buttons; buttonWithType swaps in the blue title colour for
  // System.
  titleLabel_->setFont(Font::systemFontOfSize(15));
  titleLabel_->setTextColor(gfx::Color::whiteColor());
  titleLabel_->setTextAlignment(TextAlignment::Center);
}

Button::Button(const gfx::Rect& frame) : Button() { setFrame(frame); }

// Only this factory sets type_; both constructors leave it as Custom.
std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
  auto button = std::make_shared<Button>();
  button->type_ = type;
  if (type == ButtonType::System) {
    button->titleLabel_->setTextColor(gfx::Color::rgba(0, 122.0 / 255, 1));
  }
  return button;
}

// Looks up the exact state, then Selected when the state is both selected and highlighted, then
// Normal, and finally a default T (an empty string or a null image). For example, state 5
// (Highlighted|Selected) with only Selected (4) stored answers the selected value, and state 2
// (Disabled) with nothing stored answers Normal's value.
template <typename T>
T Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  if (auto it = values.find(state); it != values.end()) return it->second;
  // Highlighted while selected falls back to selected, as the platform does.
  if ((state & UIControlStateSelected) && (state & UIControlStateHighlighted)) {
    if (auto it = values.find(UIControlStateSelected); it != values.end()) return it->second;
  }
  if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
  return T{};
}

// Passing nullopt erases the entry, so that state falls back to Normal again.
void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title) {
    titles_[state] = std::move(*title);
  } else {
    titles_.erase(state);
  }
  updateContent();
}

// Unlike lookup, this skips the selected fallback and answers nullopt rather than an empty title.
std::optional<std::string> Button::titleForState(unsigned state) const {
  if (auto it = titles_.find(state); it != titles_.end()) return it->second;
  if (auto it = titles_.find(UIControlStateNormal); it != titles_.end()) return it->second;
  return std::nullopt;
}

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  updateContent();
}

std::optional<gfx::Color> Button::titleColorForState(unsigned state) const {
  if (auto it = titleColors_.find(state); it != titleColors_.end()) return it->second;
  if (auto it = titleColors_.find(UIControlStateNormal); it != titleColors_.end()) return it->second;
  return std::nullopt;
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
  if (image) {
    images_[state] = std::move(image);
  } else {
    images_.erase(state);
  }
  updateContent();
}

gfx::ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
  if (image) {
    backgroundImages_[state] = std::move(image);
  } else {
    backgroundImages_.erase(state);
  }
  updateContent();
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const { return lookup(backgroundImages_, state); }

std::string Button::currentTitle() const { return lookup(titles_, state()); }

gfx::Color Button::currentTitleColor() const {
  unsigned s = state();
  // lookup is used only when the exact state, Normal, or (for a selected state) Selected has a
  // stored colour; otherwise the type's default colour applies.
  if (titleColors_.count(s) || titleColors_.count(UIControlStateNormal) ||
      ((s & UIControlStateSelected) && titleColors_.count(UIControlStateSelected))) {
    return lookup(titleColors_, s);
  }
  return type_ == ButtonType::System ? gfx::Color::rgba(0, 122.0 / 255, 1) : gfx::Color::whiteColor();
}

gfx::ImagePtr Button::currentImage() const { return lookup(images_, state()); }
// The title wins; otherwise the first named picture is used, foreground image before background
// image.
std::string Button::outlineText() const {
  std::string title = currentTitle();
  if (!title.empty()) return title;
  for (const auto& picture : {currentImage(), currentBackgroundImage()})
    if (picture && !picture->name().empty()) return "image " + picture->name();
  return {};
}

gfx::ImagePtr Button::currentBackgroundImage() const { return lookup(backgroundImages_, state()); }

void Button::ensureSubviews() {
  // Skipped while no shared_ptr owns the button (as inside the constructor); later calls retry,
  // and attached_ makes the attach happen just once.
  if (attached_ || weak_from_this().expired()) return;
  attached_ = true;
  addSubview(imageView_);
  addSubview(titleLabel_);
}

std::shared_ptr<Label> Button::titleLabel() {
  ensureSubviews();
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  ensureSubviews();
  return imageView_;
}

void Button::updateContent() {
  ensureSubviews();
  // The background image has no subview here and is only reachable through currentBackgroundImage.
  titleLabel_->setText(currentTitle());
  titleLabel_->setTextColor(currentTitleColor());
  imageView_->setImage(currentImage());
  setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  updateContent();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  updateContent();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateContent();
}

// Insets only change geometry, so the inset setters request layout without refreshing content.
void Button::setContentEdgeInsets(gfx::EdgeInsets i) {
  contentInsets_ = i;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(gfx::EdgeInsets i) {
  titleInsets_ = i;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(gfx::EdgeInsets i) {
  imageInsets_ = i;
  setNeedsLayout();
}

// Ignores the proposed size. With a 20x20 image, an 40x18 title and insets of 5 on every side, the
// answer is 70 wide and 30 tall.
gfx::Size Button::sizeThatFits(gfx::Size) const {
  std::string title = currentTitle();
  gfx::Size text = title.empty() ? gfx::Size{} : sizeOfText(title, titleLabel_->font());
  gfx::ImagePtr image = currentImage();
  gfx::Size picture = image ? image->size() : gfx::Size{};
  return {picture.width + text.width + contentInsets_.left + contentInsets_.right,
          std::max(picture.height, text.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::layoutSubviews() {
  ensureSubviews();
  gfx::Rect content = gfx::insetRect(bounds(), contentInsets_);
  std::string title = currentTitle();
  gfx::Size text = title.empty() ? gfx::Size{} : sizeOfText(title, titleLabel_->font());
  gfx::ImagePtr image = currentImage();
  gfx::Size picture = image ? image->size() : gfx::Size{};
  // The title is clipped to the width left after the image, and never below 0.
  text.width = std::min(text.width, std::max(0.0, content.size.width - picture.width));
  // Image and title are centred as one group, floored to whole points. With a content width of
  // 100, an image 20 wide and a title 40 wide, x is the content origin plus 20: the image spans 20
  // to 40 and the title 40 to 80.
  double x = content.origin.x + std::floor((content.size.width - picture.width - text.width) / 2);
  gfx::Rect imageFrame(x, content.origin.y + std::floor((content.size.height - picture.height) / 2), picture.width,
                       picture.height);
  gfx::Rect titleFrame(x + picture.width, content.origin.y + std::floor((content.size.height - text.height) / 2),
                       text.width, text.height);
  // Per-element insets apply after centring, so each one shifts or shrinks only its own frame.
  imageView_->setFrame(gfx::insetRect(imageFrame, imageInsets_));
  titleLabel_->setFrame(gfx::insetRect(titleFrame, titleInsets_));
}

}  // namespace ui

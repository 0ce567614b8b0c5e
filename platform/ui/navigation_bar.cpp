#include "platform/ui/navigation_bar.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(NavigationBar, View, "UINavigationBar")

namespace {
size_t slotFor(BarMetrics metrics) { return metrics == BarMetrics::LandscapePhone ? 1 : 0; }
}  // namespace

NavigationBar::Appearance& NavigationBar::appearance() {
  static Appearance shared;
  return shared;
}

void NavigationBar::resetAppearanceForTesting() { appearance() = Appearance{}; }

void NavigationBar::Appearance::setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics) {
  images[slotFor(metrics)] = std::move(image);
}

gfx::ImagePtr NavigationBar::Appearance::backgroundImage(BarMetrics metrics) const { return images[slotFor(metrics)]; }

NavigationBar::NavigationBar() = default;
NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {}

void NavigationBar::setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics) {
  images_[slotFor(metrics)] = std::move(image);
}

gfx::ImagePtr NavigationBar::backgroundImage(BarMetrics metrics) const {
  if (auto own = images_[slotFor(metrics)]) return own;
  return appearance().backgroundImage(metrics);
}

std::optional<gfx::Color> NavigationBar::barTintColor() const {
  return barTintColor_ ? barTintColor_ : appearance().barTintColor;
}

std::string NavigationBar::outlineText() const { return topItem_ ? topItem_->title() : std::string(); }

}  // namespace ui

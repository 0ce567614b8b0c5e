// ui::NavigationBar: the bar at the top of a navigation controller's screen. It shows the top
// controller's navigation item; its background image is its own or, failing that, the one set
// on the appearance of all bars (NavigationBar::appearance()).
//
// Ownership: a view, owned by its navigation controller's view. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/image.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"

namespace ui {

enum class BarMetrics { Default = 0, LandscapePhone = 1 };

class NavigationBar : public View {
  NS_DECLARE_CLASS(NavigationBar)
 public:
  static constexpr double kHeight = 44;

  // What every bar falls back to (the platform's appearance proxy).
  struct Appearance {
    void setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics);
    gfx::ImagePtr backgroundImage(BarMetrics metrics) const;
    std::optional<gfx::Color> tintColor;
    std::optional<gfx::Color> barTintColor;
    gfx::ImagePtr images[2];
  };
  static Appearance& appearance();
  static void resetAppearanceForTesting();

  NavigationBar();
  explicit NavigationBar(const gfx::Rect& frame);

  void setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics);
  // Its own image, else the appearance's.
  gfx::ImagePtr backgroundImage(BarMetrics metrics) const;
  std::optional<gfx::Color> barTintColor() const;
  void setBarTintColor(std::optional<gfx::Color> color) { barTintColor_ = std::move(color); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }

  // The item shown (the top controller's), set by the navigation controller.
  const std::shared_ptr<NavigationItem>& topItem() const { return topItem_; }
  void setTopItem(std::shared_ptr<NavigationItem> item) { topItem_ = std::move(item); }

  std::string outlineText() const override;

 private:
  gfx::ImagePtr images_[2];
  std::optional<gfx::Color> barTintColor_;
  bool translucent_ = true;
  std::shared_ptr<NavigationItem> topItem_;
};

}  // namespace ui

// ui::NavigationBar: the bar at the top of a navigation controller's screen. It shows the top
// item of its stack of navigation items as views in the tree, so that taps, outlines, finding on
// screen and snapshots reach them: the background image (its own or the appearance's, the
// platform's appearance proxy of all bars), the title (a label in the title text attributes) or
// the item's title view, and the left and right bar button items, or a back button that names
// the item below when the top item has no left item.
//
// Bar button items show as BarButtonItemViews (tinted titles or template pictures, or the
// item's custom view). The bar follows changes of the shown item and its buttons at once.
//
// Ownership: a view, owned by its navigation controller's view; it holds its items. Threads:
// main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"

namespace ui {

enum class BarMetrics { Default = 0, LandscapePhone = 1 };

// One bar button on screen: an item's title or picture in the tint colour (grey when the item
// is disabled), or the back button. A tap runs the item's action (or goes back).
class BarButtonItemView : public Control {
  NS_DECLARE_CLASS(BarButtonItemView)
 public:
  BarButtonItemView(std::shared_ptr<BarButtonItem> item, std::string backTitle, std::function<void()> action);

  const std::shared_ptr<BarButtonItem>& item() const { return item_; }
  bool isBackButton() const { return !item_; }
  // The title shown, or "" for a picture.
  std::string title() const;
  gfx::ImagePtr image() const { return item_ ? item_->image() : nullptr; }
  // Follows the item's title, picture, tint and enabled state.
  void refresh();

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override;

 private:
  std::shared_ptr<BarButtonItem> item_;
  std::string backTitle_;
  std::function<void()> action_;
};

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
    std::optional<ns::Attributes> titleTextAttributes;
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
  void setBarTintColor(std::optional<gfx::Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  // The title's font and colour (kFontAttributeName, kForegroundColorAttributeName or the older
  // text colour key); its own, else the appearance's; bold 17 black by default.
  std::optional<ns::Attributes> titleTextAttributes() const;
  void setTitleTextAttributes(std::optional<ns::Attributes> attributes);

  // The stack of items, top last; the top one is shown, the one below names the back button.
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  std::shared_ptr<NavigationItem> topItem() const;
  std::shared_ptr<NavigationItem> backItem() const;
  // What the back button does (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  // The views showing the top item (nullptr when none).
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  const std::shared_ptr<ImageView>& backgroundView() const { return backgroundView_; }

  void layoutSubviews() override;
  void drawRect(const gfx::Rect& rect) override;
  std::string outlineText() const override;

 private:
  // Rebuilds the views of the top item.
  void reloadItems();
  std::shared_ptr<View> buttonView(const std::shared_ptr<BarButtonItem>& item, const std::shared_ptr<View>& shown);

  gfx::ImagePtr images_[2];
  std::optional<gfx::Color> barTintColor_;
  std::optional<ns::Attributes> titleTextAttributes_;
  bool translucent_ = true;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::function<void()> backAction_;
  std::shared_ptr<ImageView> backgroundView_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<View> leftView_;
  std::shared_ptr<View> rightView_;
};

}  // namespace ui

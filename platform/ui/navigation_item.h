// ui::BarButtonItem and ui::NavigationItem: what a navigation bar shows for a controller: a
// title or a title view, and buttons left and right, each with a title or image or custom view
// and an action. The bar that shows an item turns it into views (navigation_bar.h) and follows
// its changes: each setter tells the item's observer, which the bar sets while it shows it.
//
// Ownership: shared_ptr; a controller owns its navigation item, which owns its items. Threads:
// main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace ui {

class View;

// What an item's observer is told of: any change of what the item shows.
using ItemObserver = std::function<void()>;

class BarButtonItem : public ns::Object {
  NS_DECLARE_CLASS(BarButtonItem)
 public:
  enum class Style { Plain = 0, Bordered = 1, Done = 2 };
  // The system's own items (the platform's values); they carry the system's titles in the
  // application's language, Chinese.
  enum class SystemItem { Done = 0, Cancel = 1 };
  using Action = std::function<void(BarButtonItem& sender)>;

  BarButtonItem() = default;
  BarButtonItem(SystemItem item, Action action);
  BarButtonItem(std::string title, Style style, Action action);
  BarButtonItem(gfx::ImagePtr image, Style style, Action action);
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr i);
  Style style() const { return style_; }
  void setStyle(Style s);
  // The system item this was made as, if any.
  const std::optional<SystemItem>& systemItem() const { return systemItem_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> v);
  const std::optional<gfx::Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<gfx::Color> c);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  void setAction(Action action) { action_ = std::move(action); }
  // What finding on screen and the outline know a picture item by (its title when unset).
  const std::string& accessibilityLabel() const { return accessibilityLabel_.empty() ? title_ : accessibilityLabel_; }
  void setAccessibilityLabel(std::string label);

  // A tap: runs the action when enabled. Whether it ran.
  bool press();

  void setObserver(ItemObserver observer) { observer_ = std::move(observer); }

 private:
  void changed() const;

  std::string title_;
  gfx::ImagePtr image_;
  Style style_ = Style::Plain;
  std::optional<SystemItem> systemItem_;
  std::shared_ptr<View> customView_;
  std::optional<gfx::Color> tintColor_;
  bool enabled_ = true;
  int64_t tag_ = 0;
  Action action_;
  std::string accessibilityLabel_;
  ItemObserver observer_;
};

class NavigationItem : public ns::Object {
  NS_DECLARE_CLASS(NavigationItem)
 public:
  NavigationItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> v);
  const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool /*animated*/) { setLeftBarButtonItem(item); }
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool /*animated*/) { setRightBarButtonItem(item); }
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool h);

  // The bar that shows the item observes it and its two buttons.
  void setObserver(ItemObserver observer);

 private:
  void changed() const;

  std::string title_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_;
  std::shared_ptr<BarButtonItem> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
  ItemObserver observer_;
};

}  // namespace ui

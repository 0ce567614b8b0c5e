// ui::BarButtonItem and ui::NavigationItem: what a navigation bar shows for a controller: a
// title or a title view, and buttons left and right, each with a title or image or custom view
// and an action.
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

class BarButtonItem : public ns::Object {
  NS_DECLARE_CLASS(BarButtonItem)
 public:
  enum class Style { Plain = 0, Bordered = 1, Done = 2 };
  using Action = std::function<void(BarButtonItem& sender)>;

  BarButtonItem() = default;
  BarButtonItem(std::string title, Style style, Action action);
  BarButtonItem(gfx::ImagePtr image, Style style, Action action);
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr i) { image_ = std::move(i); }
  Style style() const { return style_; }
  void setStyle(Style s) { style_ = s; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> v) { customView_ = std::move(v); }
  const std::optional<gfx::Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<gfx::Color> c) { tintColor_ = std::move(c); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  void setAction(Action action) { action_ = std::move(action); }

  // A tap: runs the action when enabled. Whether it ran.
  bool press();

 private:
  std::string title_;
  gfx::ImagePtr image_;
  Style style_ = Style::Plain;
  std::shared_ptr<View> customView_;
  std::optional<gfx::Color> tintColor_;
  bool enabled_ = true;
  int64_t tag_ = 0;
  Action action_;
};

class NavigationItem : public ns::Object {
  NS_DECLARE_CLASS(NavigationItem)
 public:
  NavigationItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> v) { titleView_ = std::move(v); }
  const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) { left_ = std::move(item); }
  const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { right_ = std::move(item); }
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool h) { hidesBackButton_ = h; }

 private:
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<BarButtonItem> left_;
  std::shared_ptr<BarButtonItem> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
};

}  // namespace ui

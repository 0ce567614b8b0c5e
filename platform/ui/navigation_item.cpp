#include "platform/ui/navigation_item.h"

#include "platform/ui/view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(BarButtonItem, ns::Object, "UIBarButtonItem")
NS_DEFINE_CLASS_NAMED(NavigationItem, ns::Object, "UINavigationItem")

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(gfx::ImagePtr image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

bool BarButtonItem::press() {
  if (!enabled_ || !action_) return false;
  auto keep = shared_from_this();
  auto action = action_;
  action(*this);
  return true;
}

}  // namespace ui

/*
 * Each setter stores its value and then calls changed(), which runs the observer if one is set, so
 * whoever shows an item hears of every change. A NavigationItem hands its observer down to its
 * left, right and back buttons. swapItem moves that observer when a button is replaced, so a
 * change inside a button reaches the same observer as a change to the item itself.
 */
#include "platform/ui/navigation_item.h"

#include "platform/ui/view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(BarButtonItem, ns::Object, "UIBarButtonItem")
NS_DEFINE_CLASS_NAMED(NavigationItem, ns::Object, "UINavigationItem")

BarButtonItem::BarButtonItem(std::string title, Style style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

// Done gets the Done style and its title; any other system item gets Bordered and the other title.
BarButtonItem::BarButtonItem(SystemItem item, Action action)
    : title_(item == SystemItem::Done ? "完成" : "取消"),
      style_(item == SystemItem::Done ? Style::Done : Style::Bordered),
      systemItem_(item),
      action_(std::move(action)) {}

BarButtonItem::BarButtonItem(gfx::ImagePtr image, Style style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::changed() const {
  if (observer_) observer_();
}

void BarButtonItem::setTitle(std::string t) {
  title_ = std::move(t);
  changed();
}

void BarButtonItem::setImage(gfx::ImagePtr i) {
  image_ = std::move(i);
  changed();
}

void BarButtonItem::setStyle(Style s) {
  style_ = s;
  changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> v) {
  customView_ = std::move(v);
  changed();
}

void BarButtonItem::setTintColor(std::optional<gfx::Color> c) {
  tintColor_ = std::move(c);
  changed();
}

void BarButtonItem::setEnabled(bool e) {
  enabled_ = e;
  changed();
}

void BarButtonItem::setAccessibilityLabel(std::string label) {
  accessibilityLabel_ = std::move(label);
  changed();
}

// The item and a copy of the action are held for the call, so an action that releases the item or
// replaces its action still runs to its end. Returns false, running nothing, when disabled or
// without an action.
bool BarButtonItem::press() {
  if (!enabled_ || !action_) return false;
  auto keep = shared_from_this();
  auto action = action_;
  action(*this);
  return true;
}

void NavigationItem::changed() const {
  if (observer_) observer_();
}

void NavigationItem::setObserver(ItemObserver observer) {
  observer_ = std::move(observer);
  // A null observer detaches all three buttons as well.
  for (const auto& item : {left_, right_, back_}) {
    if (item) item->setObserver(observer_);
  }
}

void NavigationItem::setTitle(std::string t) {
  title_ = std::move(t);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> v) {
  titleView_ = std::move(v);
  changed();
}

namespace {
// The new button follows the item's observer; the old one no longer does.
void swapItem(std::shared_ptr<BarButtonItem>& slot, std::shared_ptr<BarButtonItem> item, const ItemObserver& observer) {
  // Setting the same button again keeps its observer; only a different, replaced button is
  // detached.
  if (slot && slot != item) slot->setObserver(nullptr);
  slot = std::move(item);
  if (slot) slot->setObserver(observer);
}
}  // namespace

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  swapItem(left_, std::move(item), observer_);
  changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  swapItem(right_, std::move(item), observer_);
  changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  swapItem(back_, std::move(item), observer_);
  changed();
}

void NavigationItem::setHidesBackButton(bool h) {
  hidesBackButton_ = h;
  changed();
}

}  // namespace ui

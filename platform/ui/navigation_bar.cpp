/*
 * Lays out and draws a navigation bar and its buttons. setItems() gives the top item an observer,
 * so any change to it calls reloadItems(). reloadItems() drops the current title, left and right
 * views and builds new ones from the top item, reusing a BarButtonItemView when the same item is
 * still shown. It then adds them and lays them out at once. layoutSubviews() places the background
 * image, sets the buttons at the margins and centres the title between them. drawRect() paints a
 * fill only when there is no background image. Anything a bar leaves unset falls back to the
 * shared Appearance.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/context.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(BarButtonItemView, Control, "UINavigationButton")
NS_DEFINE_CLASS_NAMED(NavigationBar, View, "UINavigationBar")

namespace {

// Maps metrics to an index into the two-slot image arrays: LandscapePhone uses slot 1, anything
// else slot 0.
size_t slotFor(BarMetrics metrics) { return metrics == BarMetrics::LandscapePhone ? 1 : 0; }

constexpr double kMargin = 8;
constexpr double kButtonPadding = 8;
// The back button's chevron and the room it takes before the title.
constexpr double kChevronWidth = 14;
const char* const kDefaultBackTitle = "返回";

// Done-style items are bold; a null item (the back button) uses the regular font.
Font buttonFont(const BarButtonItem* item) {
  return item && item->style() == BarButtonItem::Style::Done ? Font::boldSystemFontOfSize(17)
                                                             : Font::systemFontOfSize(17);
}

}  // namespace

// --- Bar button views

BarButtonItemView::BarButtonItemView(std::shared_ptr<BarButtonItem> item, std::string backTitle,
                                     std::function<void()> action)
    : item_(std::move(item)), backTitle_(std::move(backTitle)), action_(std::move(action)) {
  // A tap runs the action the view was built with; with no action, taps do nothing.
  addTarget(this, [this](Control&) {
    if (action_) action_();
  }, UIControlEventTouchUpInside);
  // Sets enabled state, tint and accessibility label from the start, before the view has a
  // superview.
  refresh();
}

std::string BarButtonItemView::title() const {
  // A back button has no item and shows its back title; an item with a picture shows no text.
  if (!item_) return backTitle_;
  return item_->image() ? std::string() : item_->title();
}

void BarButtonItemView::refresh() {
  if (item_) setEnabled(item_->isEnabled());
  // The item's tint, else the bar's own, else the one set on the appearance of all bars.
  std::optional<gfx::Color> tint = item_ ? item_->tintColor() : std::nullopt;
  auto bar = superview();
  // The appearance's tint is used only when neither the item nor the bar has its own; when the bar
  // has one, the tint is left unset.
  if (!tint && !(bar && bar->hasOwnTintColor())) tint = NavigationBar::appearance().tintColor;
  setTintColor(tint);
  setAccessibilityLabel(item_ ? item_->accessibilityLabel() : backTitle_);
  setNeedsDisplay();
}

gfx::Size BarButtonItemView::sizeThatFits(gfx::Size) const {
  if (auto picture = image()) {
    // A picture button is at least a bar height wide: a 20-point picture gives max(44, 36) = 44.
    return {std::max(NavigationBar::kHeight, picture->size().width + 2 * kButtonPadding), NavigationBar::kHeight};
  }
  const double chevron = isBackButton() ? kChevronWidth : 0;
  // Text width is rounded up, padded 8 on each side, plus 14 for a back chevron: 30.2 on a back
  // button gives 31 + 16 + 14 = 61.
  return {std::ceil(widthOfText(title(), buttonFont(item_.get()))) + 2 * kButtonPadding + chevron,
          NavigationBar::kHeight};
}

void BarButtonItemView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  gfx::Color ink = tintColor().value_or(gfx::Color::blueColor());
  // A disabled button draws in half-transparent grey whatever its tint.
  if (!isEnabled()) ink = gfx::Color::white(0.5, 0.6);
  if (auto picture = image()) {
    // Pictures on bars are templates: their alpha in the tint colour.
    gfx::Size size = picture->size();
    gfx::Rect at(rect.midX() - size.width / 2, rect.midY() - size.height / 2, size.width, size.height);
    context->saveGState();
    // The picture's alpha masks the fill, so only its shape shows, in the ink colour.
    context->clipToMask(at, picture);
    context->setFillColor(ink);
    context->fillRect(at);
    context->restoreGState();
    return;
  }
  const Font font = buttonFont(item_.get());
  double left = rect.minX();
  if (isBackButton()) {
    // "<" before the title, in round-capped strokes.
    gfx::Path chevron;
    // The chevron reaches 7 points above and below the middle, its tip 3 points in and its arms
    // ending 10 points in.
    chevron.moveTo({left + 10, rect.midY() - 7});
    chevron.lineTo({left + 3, rect.midY()});
    chevron.lineTo({left + 10, rect.midY() + 7});
    context->saveGState();
    context->setStrokeColor(ink);
    context->setLineWidth(2.5);
    context->setLineCap(gfx::LineCap::Round);
    context->setLineJoin(gfx::LineJoin::Round);
    context->strokePath(chevron);
    context->restoreGState();
    // The title gets the width left after the chevron's 14 points.
    left += kChevronWidth;
  }
  drawText(*context, title(), font, ink,
           gfx::Rect(left, rect.midY() - font.lineHeight() / 2, rect.maxX() - left, font.lineHeight()),
           TextAlignment::Center, 1);
}

std::string BarButtonItemView::outlineText() const {
  std::string shown = title();
  // A picture-only button falls back to its accessibility label.
  return shown.empty() ? accessibilityLabel() : shown;
}

// --- The bar

NavigationBar::Appearance& NavigationBar::appearance() {
  static Appearance shared;
  return shared;
}

// Clears every appearance setting, both background images included.
void NavigationBar::resetAppearanceForTesting() { appearance() = Appearance{}; }

void NavigationBar::Appearance::setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics) {
  images[slotFor(metrics)] = std::move(image);
}

gfx::ImagePtr NavigationBar::Appearance::backgroundImage(BarMetrics metrics) const { return images[slotFor(metrics)]; }

NavigationBar::NavigationBar() : NavigationBar(gfx::Rect()) {}

NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame), backgroundView_(std::make_shared<ImageView>()) {
  // The background view ignores touches so taps reach the buttons above it; it is inserted only
  // when an image is set.
  backgroundView_->setUserInteractionEnabled(false);
}

void NavigationBar::setBackgroundImage(gfx::ImagePtr image, BarMetrics metrics) {
  images_[slotFor(metrics)] = std::move(image);
  setNeedsLayout();
}

gfx::ImagePtr NavigationBar::backgroundImage(BarMetrics metrics) const {
  // The bar's own image for these metrics wins over the appearance's image for the same metrics.
  if (auto own = images_[slotFor(metrics)]) return own;
  return appearance().backgroundImage(metrics);
}

std::optional<gfx::Color> NavigationBar::barTintColor() const {
  return barTintColor_ ? barTintColor_ : appearance().barTintColor;
}

void NavigationBar::setBarTintColor(std::optional<gfx::Color> color) {
  barTintColor_ = std::move(color);
  setNeedsDisplay();
}

std::optional<ns::Attributes> NavigationBar::titleTextAttributes() const {
  return titleTextAttributes_ ? titleTextAttributes_ : appearance().titleTextAttributes;
}

void NavigationBar::setTitleTextAttributes(std::optional<ns::Attributes> attributes) {
  titleTextAttributes_ = std::move(attributes);
  // The title label takes its font and colour when it is built, so new attributes need a rebuild.
  reloadItems();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  // Detaches the old top item's observer so it no longer reloads this bar.
  if (auto top = topItem()) top->setObserver(nullptr);
  items_ = std::move(items);
  if (auto top = topItem()) {
    // A bar not yet owned by a shared_ptr gets an empty weak pointer, and then its observer does
    // nothing.
    std::weak_ptr<View> weak = weak_from_this().expired() ? std::weak_ptr<View>()
                                                           : std::static_pointer_cast<View>(shared_from_this());
    NavigationBar* raw = this;
    top->setObserver([weak, raw] {
      // The weak check guards the raw pointer: once the bar is destroyed, the observer does
      // nothing.
      if (weak.lock()) raw->reloadItems();
    });
  }
  reloadItems();
}

std::shared_ptr<View> NavigationBar::buttonView(const std::shared_ptr<BarButtonItem>& item,
                                               const std::shared_ptr<View>& shown) {
  // A custom view is used as it stands, with no tint or tap action from the bar.
  if (item->customView()) return item->customView();
  // The same item keeps its view (and whoever holds it sees its changes).
  if (auto same = std::dynamic_pointer_cast<BarButtonItemView>(shown); same && same->item() == item) {
    same->refresh();
    return same;
  }
  // The action holds the item weakly; a tap after the item is gone does nothing.
  std::weak_ptr<BarButtonItem> weakItem = item;
  return std::make_shared<BarButtonItemView>(item, std::string(), [weakItem] {
    if (auto held = weakItem.lock()) held->press();
  });
}

void NavigationBar::reloadItems() {
  // Kept before the slots are cleared so buttonView() can reuse the view of an unchanged item.
  const std::shared_ptr<View> shownLeft = leftView_, shownRight = rightView_;
  for (auto* slot : {&titleView_, &leftView_, &rightView_}) {
    // Only views still inside this bar are removed; one since moved elsewhere stays where it is.
    if (*slot && (*slot)->superview().get() == this) (*slot)->removeFromSuperview();
    slot->reset();
  }
  auto top = topItem();
  if (top) {
    // The item's own title view wins over its title text; with neither, the bar has no title view.
    if (top->titleView()) {
      titleView_ = top->titleView();
    } else if (!top->title().empty()) {
      auto label = std::make_shared<Label>();
      const ns::Attributes attributes = titleTextAttributes().value_or(ns::Attributes{});
      // Without a font attribute the title is bold 17.
      label->setFont(attributes.find(kFontAttributeName) ? fontOf(attributes) : Font::boldSystemFontOfSize(17));
      label->setTextColor(foregroundColorOf(attributes));
      label->setTextAlignment(TextAlignment::Center);
      label->setText(top->title());
      titleView_ = label;
    }
    if (top->leftBarButtonItem()) {
      leftView_ = buttonView(top->leftBarButtonItem(), shownLeft);
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
      std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
      if (title.empty()) title = kDefaultBackTitle;
      NavigationBar* raw = this;
      // Building a back button requires the bar to be owned by a shared_ptr.
      std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
      leftView_ = std::make_shared<BarButtonItemView>(nullptr, title, [weak, raw] {
        if (weak.lock() && raw->backAction_) raw->backAction_();
      });
    }
    if (top->rightBarButtonItem()) rightView_ = buttonView(top->rightBarButtonItem(), shownRight);
  }
  for (auto* slot : {&titleView_, &leftView_, &rightView_}) {
    if (*slot) addSubview(*slot);
  }
  setNeedsLayout();
  // Lays out at once so frames are right as soon as the items change.
  layoutIfNeeded();
  setNeedsDisplay();
}

void NavigationBar::layoutSubviews() {
  const gfx::Rect b = bounds();
  // The background picture: as wide as the bar; a picture taller than the bar reaches up
  // behind the status bar, as the platform's bars do.
  if (auto picture = backgroundImage(BarMetrics::Default)) {
    if (backgroundView_->superview().get() != this) insertSubviewAtIndex(backgroundView_, 0);
    backgroundView_->setImage(picture);
    // A picture taller than the bar reaches upward: with a 44-point bar and a 64-point picture, y
    // = -20.
    double height = std::max(b.height(), picture->size().height);
    backgroundView_->setFrame(gfx::Rect(0, b.height() - height, b.width(), height));
  } else if (backgroundView_->superview().get() == this) {
    backgroundView_->removeFromSuperview();
  }
  double leftEdge = kMargin, rightEdge = b.width() - kMargin;
  auto place = [&](const std::shared_ptr<View>& view, bool left) {
    if (!view) return;
    // Refreshed on every layout, so the button picks up its item's changes and the bar's tint.
    if (auto button = std::dynamic_pointer_cast<BarButtonItemView>(view)) button->refresh();
    // Button views take their measured size; other views keep their current size.
    gfx::Size size = std::dynamic_pointer_cast<BarButtonItemView>(view) ? view->sizeThatFits({0, b.height()})
                                                                          : view->frame().size;
    // The left view sits 8 points in; the right view ends 8 points before the right edge.
    double x = left ? kMargin : b.width() - kMargin - size.width;
    view->setFrame(gfx::Rect(x, std::floor((b.height() - size.height) / 2), size.width, size.height));
    if (left) {
      leftEdge = x + size.width;
    } else {
      rightEdge = x;
    }
  };
  place(leftView_, true);
  place(rightView_, false);
  if (titleView_) {
    // Centred on the bar, kept clear of the buttons.
    double room = std::max(0.0, 2 * std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2) - 2 * kMargin);
    gfx::Size size = titleView_->frame().size;
    // A label takes its text's size; other title views keep their own. Either is narrowed to the
    // room.
    if (auto label = std::dynamic_pointer_cast<Label>(titleView_)) size = label->sizeThatFits({0, 0});
    size.width = std::min(size.width, room);
    titleView_->setFrame(gfx::Rect(std::floor((b.width() - size.width) / 2), std::floor((b.height() - size.height) / 2),
                                   size.width, size.height));
  }
}

void NavigationBar::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  // A background image replaces the drawn fill entirely.
  if (!context || backgroundImage(BarMetrics::Default)) return;
  // Without a picture: the bar tint, or the platform's light translucent grey, with a hairline.
  context->saveGState();
  // Without a bar tint, a translucent bar's grey is 95% opaque, otherwise opaque.
  context->setFillColor(barTintColor().value_or(gfx::Color::white(0.97, translucent_ ? 0.95 : 1)));
  context->fillRect(rect);
  context->setFillColor(gfx::Color::white(0.7));
  // A half-point line along the bottom edge.
  context->fillRect(gfx::Rect(rect.minX(), rect.maxY() - 0.5, rect.width(), 0.5));
  context->restoreGState();
}

std::string NavigationBar::outlineText() const {
  auto top = topItem();
  // The outline gives the top item's title, or "" with no items.
  return top ? top->title() : std::string();
}

}  // namespace ui

/*
 * Builds, lays out, shows and dismisses a frosted side menu that lives as a child controller.
 * initWithImages creates one GLMenuItemView per image inside contentView. showInViewController
 * takes and frosts a picture of the host's view before attaching itself, then slides the column in
 * over a strip that grows to uncover that picture, and animates the items in. Taps reach handleTap
 * through the recognizer made in loadView, and either select and ripple an item or dismiss the
 * menu. The frostedMenu slot is shared by every menu, and showing reads it to dismiss the previous
 * one.
 */
#include "src/uikit/gl_side_menu.h"

#include "platform/ui/animation.h"
#include "platform/ui/screen.h"
#include "platform/ui/shape_layer.h"
#include "platform/ui/window.h"
#include "src/uikit/gl_image_effects.h"

NS_DEFINE_CLASS(GLSideMenu, ui::ViewController)

namespace {

// The menu shown last. Weak: it only has to name the menu to dismiss before the next one shows,
// and a menu whose owner has let go of it has nothing left to dismiss.
std::weak_ptr<GLSideMenu>& frostedMenu() {
  // A function-local static, so the slot is created on first use and shared by every menu.
  static std::weak_ptr<GLSideMenu> menu;
  return menu;
}

// Item entrance: the first item starts after kItemEntranceDelay, each next one kItemEntranceStep
// later (single precision, as the timings were tuned).
constexpr float kItemEntranceDelay = 0.1f;
constexpr float kItemEntranceStep = 0.1f;
// Items start at 30% of their size and fully transparent, then grow to full size.
constexpr double kItemEntranceScale = 0.3;

}  // namespace

// --- Creation

GLSideMenu::GLSideMenu() : contentView_(std::make_shared<ui::ScrollView>()) {
  // With the default width of 150 this gives 75 by 75; a later setWidth does not update itemSize.
  itemSize_ = {width_ / 2, width_ / 2};
  contentView_->setAlwaysBounceVertical(true);
  contentView_->setAlwaysBounceHorizontal(false);
  contentView_->setBounces(true);
  contentView_->setClipsToBounds(false);
  contentView_->setShowsHorizontalScrollIndicator(false);
  contentView_->setShowsVerticalScrollIndicator(false);
}

std::shared_ptr<GLSideMenu> GLSideMenu::initWithImages(std::vector<gfx::ImagePtr> images,
                                                       std::optional<std::vector<std::string>> labels,
                                                       std::optional<std::set<size_t>> selectedIndices,
                                                       std::optional<std::vector<gfx::Color>> borderColors) {
  auto menu = std::make_shared<GLSideMenu>();
  menu->images_ = std::move(images);
  menu->labels_ = std::move(labels);
  menu->borderColors_ = std::move(borderColors);
  // Indices are kept even when no border colour exists for them; they then show no border but
  // still count as selected when didTapItemAtIndex computes didEnable.
  menu->selectedIndices_ = selectedIndices.value_or(std::set<size_t>{});
  for (size_t i = 0; i < menu->images_.size(); ++i) {
    auto item = GLMenuItemView::init();
    item->setItemIndex(static_cast<int32_t>(i));
    item->setClipsToBounds(false);
    item->imageView()->setImage(menu->images_[i]);
    std::optional<gfx::Color> border;
    if (menu->selectedIndices_.count(i)) border = menu->borderColorAt(i);
    item->layer()->setBorderColor(border.value_or(gfx::Color::clearColor()));
    // Missing labels, or fewer labels than images, leave the remaining captions empty.
    if (menu->labels_ && i < menu->labels_->size()) item->label()->setText((*menu->labels_)[i]);
    menu->contentView_->addSubview(item);
    menu->itemViews_.push_back(item);
  }
  return menu;
}

std::shared_ptr<GLSideMenu> GLSideMenu::initWithImages(std::vector<gfx::ImagePtr> images,
                                                       std::optional<std::set<size_t>> selectedIndices,
                                                       std::optional<std::vector<gfx::Color>> borderColors) {
  return initWithImages(std::move(images), std::nullopt, std::move(selectedIndices), std::move(borderColors));
}

std::shared_ptr<GLSideMenu> GLSideMenu::initWithImages(std::vector<gfx::ImagePtr> images,
                                                       std::optional<std::set<size_t>> selectedIndices) {
  return initWithImages(std::move(images), std::move(selectedIndices), std::nullopt);
}

std::shared_ptr<GLSideMenu> GLSideMenu::initWithImages(std::vector<gfx::ImagePtr> images) {
  return initWithImages(std::move(images), std::nullopt, std::nullopt);
}

std::shared_ptr<GLSideMenu> GLSideMenu::self() {
  // Valid only once a shared_ptr owns the menu, which initWithImages ensures.
  return std::static_pointer_cast<GLSideMenu>(shared_from_this());
}

std::shared_ptr<GLSideMenu> GLSideMenu::visibleSidebar() { return frostedMenu().lock(); }

void GLSideMenu::resetVisibleSidebarForTesting() { frostedMenu().reset(); }

void GLSideMenu::loadView() {
  // Sized to the main screen here; showInViewController later resizes it to the host view's
  // bounds.
  auto view = std::make_shared<ui::View>(ui::Screen::mainScreen()->bounds());
  view->setBackgroundColor(gfx::Color::clearColor());
  view->addSubview(contentView_);
  setView(view);
  std::weak_ptr<GLSideMenu> weak = self();
  // The recognizer captures the menu weakly, because the view holds the recognizer and a strong
  // capture would let the menu keep itself alive through its own view.
  tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
    if (auto menu = weak.lock()) menu->handleTap(recognizer);
  });
  view->addGestureRecognizer(tapGesture_);
}

std::optional<gfx::Color> GLSideMenu::borderColorAt(size_t index) const {
  // Having no colours at all and having too few for index both answer nullopt, which callers treat
  // as no selection shown.
  if (!borderColors_ || index >= borderColors_->size()) return std::nullopt;
  return (*borderColors_)[index];
}

// --- Layout

void GLSideMenu::layoutSubviews() {
  gfx::Size parentSize;
  // Without a parent the size stays zero, so the column gets zero height.
  if (auto parent = parentViewController()) parentSize = parent->view()->bounds().size;
  // Example: on a 320-wide parent with the menu shown from the right, x = 320 - 150 = 170.
  const double x = showFromRight_ ? parentSize.width - width_ : 0;
  contentView_->setFrame(gfx::Rect(x, 0, width_, parentSize.height));
  if (blurView_) blurView_->setFrame(contentView_->frame());
  layoutItems();
}

void GLSideMenu::layoutItems() {
  // Example with width 150 and 75-point items: leftPadding is 37.5. On a 568-high screen
  // topPadding is 65, so item 2 sits at y = 65 + 2 × 140 = 345; elsewhere it sits at 37.5 + 2 ×
  // 112.5 = 262.5. Three items give a content height of 37.5 + 3 × 112.5 = 375.
  const double leftPadding = (width_ - itemSize_.width) / 2;
  const double topPadding =
      ui::Screen::mainScreen()->bounds().size.height == kTallScreenHeight ? kTallScreenTopPadding : leftPadding;
  for (size_t i = 0; i < itemViews_.size(); ++i) {
    const auto& item = itemViews_[i];
    item->setFrame(gfx::Rect(leftPadding, topPadding + static_cast<double>(i) * (topPadding + itemSize_.height),
                             itemSize_.width, itemSize_.height));
    // Half the width makes the item a circle only when itemSize is square.
    item->layer()->setCornerRadius(itemSize_.width / 2);
  }
  // The left padding also on the tall screen: the column scrolls a little short there.
  contentView_->setContentSize(
      {0, leftPadding + static_cast<double>(itemViews_.size()) * (leftPadding + itemSize_.height)});
}

// --- Showing

void GLSideMenu::showAnimated(bool animated) {
  auto window = ui::Application::sharedApplication()->keyWindow();
  std::shared_ptr<ui::ViewController> controller = window ? window->rootViewController() : nullptr;
  if (!controller) return;
  // Walks up to the top-most presented controller; the equality check stops a controller that
  // reports itself as presented from looping forever.
  while (auto presented = controller->presentedViewController()) {
    if (presented == controller) break;
    controller = presented;
  }
  showInViewController(controller, animated);
}

gfx::ImagePtr GLSideMenu::frostedPictureOf(ui::View& view) const {
  // No mask is passed, so the whole blurred copy is kept, and the tint covers the whole picture.
  return gl_Blur::applyBlurWithRadius(gl_Screenshot::gl_screenshot(view), kBlurRadius, tintColor_, kBlurSaturation,
                                      nullptr);
}

void GLSideMenu::showInViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated) {
  if (!controller) return;
  // Holds the menu strongly through the steps below, since the menu dismissed next may be this
  // very menu and detaching it drops its parent's reference.
  auto keep = self();
  // Runs before frostedMenu is reassigned, so it dismisses the previous menu even when that is
  // this one. It is unanimated, so that menu is gone before the new picture is taken.
  if (auto shown = frostedMenu().lock()) shown->dismissAnimated(false, nullptr);
  if (auto d = delegate()) d->sidebarWillShowOnScreenAnimated(*this, animated);
  frostedMenu() = keep;

  // Taken before the menu's view is added, so the menu does not appear in its own picture.
  gfx::ImagePtr frosted = frostedPictureOf(*controller->view());
  gl_addToParentViewController(controller, true);
  auto menuView = view();
  menuView->setFrame(controller->view()->bounds());
  const double W = menuView->bounds().size.width, H = menuView->bounds().size.height;

  // The column starts just past the edge it enters from: at x = W when shown from the right, at
  // -width otherwise.
  contentView_->setFrame(gfx::Rect(showFromRight_ ? W : -width_, 0, width_, H));
  layoutItems();

  // A strip left from an earlier showing would cover the new one as it grows.
  if (blurView_) blurView_->removeFromSuperview();
  blurView_ = std::make_shared<ui::ImageView>(frosted);
  // The strip starts zero wide at the same edge.
  blurView_->setFrame(gfx::Rect(showFromRight_ ? W : 0, 0, 0, H));
  // Anchoring the picture to the strip's outer edge keeps each pixel at its screen position while
  // the strip widens, so the frosted picture lines up with the content under it.
  blurView_->setContentMode(showFromRight_ ? ui::ContentMode::TopRight : ui::ContentMode::TopLeft);
  blurView_->setClipsToBounds(true);
  menuView->insertSubviewBelowSubview(blurView_, contentView_);

  // The column slides in while the strip grows from the edge, uncovering the picture in place.
  const double endX = showFromRight_ ? W - width_ : 0;
  // Moves the column to its resting x and widens the strip to the column's width at that same x;
  // the strip keeps its height.
  auto moveIn = [this, endX] {
    contentView_->setFrame(gfx::Rect(endX, 0, width_, contentView_->frame().size.height));
    gfx::Rect strip = blurView_->frame();
    blurView_->setFrame(gfx::Rect(endX, 0, width_, strip.size.height));
  };
  if (animated) {
    // Weak: the animation is held by the menu's own views until it ends.
    std::weak_ptr<GLSideMenu> weak = keep;
    ui::View::animateWithDuration(animationDuration_, 0, 0, moveIn, [weak, animated](bool finished) {
      auto menu = weak.lock();
      // If the animation was interrupted or the menu has been released, the did-show report is
      // skipped.
      if (!menu || !finished) return;
      if (auto d = menu->delegate()) d->sidebarDidShowOnScreenAnimated(*menu, animated);
    });
  } else {
    moveIn();
    if (auto d = delegate()) d->sidebarDidShowOnScreenAnimated(*this, animated);
  }
  // Runs in both branches, so the items are reset and animated in on every showing, after the
  // column's animation has been started.
  animateItemsIn();
}

void GLSideMenu::animateItemsIn() {
  // Uses a springy entrance where springs are supported, and a two-step overshoot otherwise.
  const bool spring = ui::View::supportsSpringAnimations();
  for (size_t i = 0; i < itemViews_.size(); ++i) {
    auto item = itemViews_[i];
    item->layer()->setTransform(gfx::Transform3D::makeScale(kItemEntranceScale, kItemEntranceScale, 1));
    item->setAlpha(0);
    // Applied on every showing, so a changed itemBackgroundColor or borderWidth takes effect the
    // next time the menu shows.
    item->setOriginalBackgroundColor(itemBackgroundColor_);
    item->layer()->setBorderWidth(borderWidth_);
    // Item i starts after 0.1 + i × 0.1 s, so the fourth item (i = 3) starts after about 0.4 s;
    // the value is computed in float and then widened.
    const double delay = kItemEntranceDelay + static_cast<float>(i) * kItemEntranceStep;
    if (spring) {
      ui::View::animateWithDuration(
          0.5, delay, 10, 50, ui::UIViewAnimationOptionBeginFromCurrentState,
          [item] {
            item->setTransform(gfx::AffineTransform::identity());
            item->setAlpha(1);
          },
          nullptr);
    } else {
      ui::View::animateWithDuration(
          0.2, delay, ui::UIViewAnimationOptionBeginFromCurrentState,
          [item] {
            // Overshoots to 110% in 0.2 s; the completion then settles the item back to full size
            // in 0.1 s.
            item->setTransform(gfx::AffineTransform::makeScale(1.1, 1.1));
            item->setAlpha(1);
          },
          [weak = std::weak_ptr<GLMenuItemView>(item)](bool) {
            auto settling = weak.lock();
            if (!settling) return;
            ui::View::animateWithDuration(0.1, [&settling] { settling->setTransform(gfx::AffineTransform::identity()); });
          });
    }
  }
}

// --- Dismissing

void GLSideMenu::dismissAnimated(bool animated, Completion completion) {
  // Keeps the menu alive through the unanimated path, where finish detaches it from its parent.
  auto keep = self();
  // Always reported as animated, whatever the flag says.
  if (auto d = delegate()) d->sidebarWillDismissFromScreenAnimated(*this, true);
  std::weak_ptr<GLSideMenu> weak = keep;
  // Detaches and reports only if the menu still exists, but completion runs in either case with
  // the animation's finished flag.
  auto finish = [weak, completion](bool finished) {
    if (auto menu = weak.lock()) {
      menu->gl_removeFromParentViewControllerCallingAppearanceMethods(true);
      if (auto d = menu->delegate()) d->sidebarDidDismissFromScreenAnimated(*menu, true);
    }
    if (completion) completion(finished);
  };
  if (!animated) {
    // Synchronous: by the time dismissAnimated returns, the view is detached and both delegate
    // calls have been made.
    finish(true);
    return;
  }
  const double W = view()->bounds().size.width;
  ui::View::animateWithDuration(
      animationDuration_, 0, ui::UIViewAnimationOptionBeginFromCurrentState,
      [this, W] {
        gfx::Rect column = contentView_->frame();
        contentView_->setFrame(
            gfx::Rect(showFromRight_ ? W : -width_, column.origin.y, column.size.width, column.size.height));
        if (blurView_) {
          gfx::Rect strip = blurView_->frame();
          blurView_->setFrame(gfx::Rect(showFromRight_ ? W : 0, strip.origin.y, 0, strip.size.height));
        }
      },
      finish);
}

// --- Taps

void GLSideMenu::handleTap(ui::GestureRecognizer& recognizer) {
  auto menuView = view();
  // Tested against the column's frame in the menu view's coordinates, then converted into the
  // column's own coordinates so that its scroll offset is taken into account.
  gfx::Point location = recognizer.locationInView(menuView.get());
  if (contentView_->frame().contains(location)) {
    size_t index = indexOfTap(contentView_->convertPointFromView(location, menuView.get()));
    // A tap in the column that hits neither an item nor caption words is ignored, and the menu
    // stays open.
    if (index != kNotFound) didTapItemAtIndex(index);
  } else {
    dismissAnimated(true, nullptr);
  }
}

size_t GLSideMenu::indexOfTap(gfx::Point point) const {
  for (size_t i = 0; i < itemViews_.size(); ++i) {
    // Frames are checked before captions, so an item wins over the caption of the item above it
    // where the two overlap.
    if (itemViews_[i]->frame().contains(point)) return i;
  }
  // A caption hangs below its item, outside the item's bounds; a finger on its words means the
  // item too (the words only: the space around them stays the column's).
  for (size_t i = 0; i < itemViews_.size(); ++i) {
    const auto& caption = itemViews_[i]->label();
    if (!caption || caption->isHidden() || caption->text().empty()) continue;
    // A caption replaced through setLabel and not placed inside its item is skipped, because its
    // coordinates would not be the item's.
    if (caption->superview().get() != itemViews_[i].get()) continue;
    // Uses the text rectangle for a single line, so the empty width around short words does not
    // count.
    const gfx::Rect words = caption->textRectForBounds(caption->bounds(), 1);
    if (caption->convertRectToView(words, contentView_.get()).contains(point)) return i;
  }
  return kNotFound;
}

void GLSideMenu::didTapItemAtIndex(size_t index) {
  auto keep = self();
  // Computed before the selection changes, so it tells whether the item was unselected before this
  // tap.
  const bool didEnable = selectedIndices_.count(index) == 0;
  const std::optional<gfx::Color> stroke = borderColorAt(index);
  // Selection and ripple need both a border colour for the index and an existing item; without
  // them only the delegate calls below run.
  if (stroke && index < itemViews_.size()) {
    const auto& item = itemViews_[index];
    if (didEnable) {
      // In single-select mode every border is cleared first and only this index is then selected:
      // with {1} selected, tapping 3 leaves {3}.
      if (singleSelect_) {
        selectedIndices_.clear();
        for (const auto& other : itemViews_) other->layer()->setBorderColor(gfx::Color::clearColor());
      }
      item->layer()->setBorderColor(*stroke);
      // Animates the border from clear to the stroke over kRippleDuration; the model value is
      // already set, so the border stays after the animation ends.
      auto fade = ui::BasicAnimation::animationWithKeyPath("borderColor");
      fade->setFromValue(gfx::Color::clearColor());
      fade->setToValue(*stroke);
      fade->setDuration(kRippleDuration);
      item->layer()->addAnimation(fade, "borderColor");
      selectedIndices_.insert(index);
    } else if (!singleSelect_) {
      item->layer()->setBorderColor(gfx::Color::clearColor());
      selectedIndices_.erase(index);
    }
    addRipple(*item, *stroke);
  }
  // Both calls are made for every tap, with or without a border colour; the delegate is fetched
  // again before the second call.
  if (auto d = delegate()) d->sidebarDidTapItemAtIndex(*this, index);
  if (auto d = delegate()) d->sidebarDidEnableItemAtIndex(*this, didEnable, index);
}

void GLSideMenu::addRipple(const GLMenuItemView& item, const gfx::Color& stroke) {
  auto menuView = view();
  const gfx::Size size = item.bounds().size;
  auto ripple = ui::ShapeLayer::layer();
  // The path is centred on the layer's origin, so setting the position to the item's centre places
  // the outline over the item.
  ripple->setPath(ui::RoundedRectPath{gfx::Rect(-size.width / 2, -size.height / 2, size.width, size.height),
                                      item.layer()->cornerRadius()});
  // Converted so the scroll offset and the side the column is on are respected.
  ripple->setPosition(contentView_->convertPointToView(item.center(), menuView.get()));
  ripple->setFillColor(gfx::Color::clearColor());
  // The model opacity is 0, so the ring stays invisible once the fade ends.
  ripple->setOpacity(0);
  ripple->setStrokeColor(stroke);
  ripple->setLineWidth(borderWidth_);
  menuView->layer()->addSublayer(ripple);

  auto grow = ui::BasicAnimation::animationWithKeyPath("transform.scale");
  grow->setFromValue(1.0);
  // The ring grows to 2.5 times the item's size while fading from fully opaque to clear over
  // kRippleDuration, easing out.
  grow->setToValue(kRippleScale);
  grow->setDuration(kRippleDuration);
  auto fade = ui::BasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(1.0);
  fade->setToValue(0.0);
  fade->setDuration(kRippleDuration);
  auto group = std::make_shared<ui::AnimationGroup>();
  group->setAnimations({grow, fade});
  group->setDuration(kRippleDuration);
  group->setTimingFunction(ui::TimingFunction::named(ui::TimingFunction::Name::EaseOut));
  ripple->addAnimation(group, "");
}

// --- Containment

void GLSideMenu::gl_addToParentViewController(const std::shared_ptr<ui::ViewController>& parent,
                                              bool callingAppearanceMethods) {
  if (!parent) return;
  auto keep = self();
  // Detaches from any current parent first, so the menu has only one parent at a time.
  if (parentViewController()) gl_removeFromParentViewControllerCallingAppearanceMethods(callingAppearanceMethods);
  // The begin and end appearance transitions bracket the attach, so the menu receives its
  // appearance callbacks.
  if (callingAppearanceMethods) beginAppearanceTransition(true, false);
  parent->addChildViewController(keep);
  parent->view()->addSubview(view());
  didMoveToParentViewController(this);
  if (callingAppearanceMethods) endAppearanceTransition();
}

void GLSideMenu::gl_removeFromParentViewControllerCallingAppearanceMethods(bool callingAppearanceMethods) {
  auto keep = self();
  if (callingAppearanceMethods) beginAppearanceTransition(false, false);
  willMoveToParentViewController(nullptr);
  // Checked first, so removing a menu whose view was never loaded leaves that view alone.
  if (isViewLoaded()) view()->removeFromSuperview();
  removeFromParentViewController();
  if (callingAppearanceMethods) endAppearanceTransition();
}

// --- Rotation

void GLSideMenu::willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation /*orientation*/,
                                                           double /*duration*/) {
  // There is nothing to retake when the menu's view is not loaded, is not on a window, or the menu
  // has no parent.
  if (!isViewLoaded() || !view()->window()) return;
  auto parent = parentViewController();
  if (!parent) return;
  // The menu would otherwise be in its own strip's picture.
  view()->setAlpha(0);
  gfx::ImagePtr frosted = frostedPictureOf(*parent->view());
  if (blurView_) blurView_->setImage(frosted);
  view()->setAlpha(1);
  // Repositions the column and the strip for the parent's new size.
  layoutSubviews();
}

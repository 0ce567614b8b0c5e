/*
 * Implements View on top of its layer. Geometry and appearance setters write the layer, then
 * report each changed property to the animation recorder. Hierarchy changes keep a fixed order of
 * will/did callbacks, with window changes passed down the moved subtree. setNeedsLayout and
 * setNeedsDisplay add the view to shared weak queues, and one pass on the main run loop drains
 * them: layout from each tree's root first, then display. Point conversion goes through the root,
 * and hit testing walks subviews front to back.
 */
#include "platform/ui/view.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(View, Responder, "UIView")

namespace detail {
// view_animation.cpp: records a change made inside an animation block; false when none is open.
bool recordAnimatableChange(View& view, const char* keyPath, const AnimationValue& from, const AnimationValue& to);
}  // namespace detail

namespace {

// Weak entries, so a view that is destroyed while queued is skipped instead of kept alive;
// layoutQueued_/displayQueued_ keep each view in a queue at most once.
std::vector<std::weak_ptr<View>> gPendingLayout;
std::vector<std::weak_ptr<View>> gPendingDisplay;
bool gFlushScheduled = false;

// Clears the scheduled flag however the queued pass ends (run, or dropped by a loop reset).
struct FlushGuard {
  ~FlushGuard() { gFlushScheduled = false; }
};

void scheduleFlush() {
  // Off the main thread nothing is scheduled; queued entries wait for the next flush scheduled
  // from the main thread.
  if (gFlushScheduled || !ns::RunLoop::isMainThread()) return;
  gFlushScheduled = true;
  // The guard lives as long as the queued closure, so its destructor clears the flag whether the
  // closure runs or is discarded unrun.
  auto guard = std::make_shared<FlushGuard>();
  ns::RunLoop::main().perform([guard] { View::flushPendingPasses(); });
}

}  // namespace

View::View() : layer_(std::make_shared<Layer>()) {}

View::View(const gfx::Rect& frame) : View() { layer_->setFrame(frame); }

View::~View() {
  // Subviews still owned elsewhere are left with no superview rather than a dangling back
  // reference.
  for (auto& sub : subviews_) sub->superview_.reset();
}

// --- Geometry

void View::animatableChange(const char* keyPath, AnimationValue from, AnimationValue to) {
  // The result is ignored: outside an animation block the layer already holds the new value and
  // nothing is recorded.
  detail::recordAnimatableChange(*this, keyPath, from, to);
}

void View::setFrame(const gfx::Rect& frame) {
  // Bounds and center are read before the change so a move and a resize are reported under
  // separate key paths; for example (0,0,100,50) to (10,0,100,50) records only "position" and
  // starts no autoresizing or layout.
  gfx::Rect oldBounds = bounds();
  gfx::Point oldCenter = center();
  layer_->setFrame(frame);
  if (center() != oldCenter) animatableChange("position", oldCenter, center());
  if (bounds() != oldBounds) {
    animatableChange("bounds", oldBounds, bounds());
    if (bounds().size != oldBounds.size) {
      resizeSubviews(oldBounds.size);
      setNeedsLayout();
    }
  }
}

void View::setBounds(const gfx::Rect& b) {
  gfx::Rect oldBounds = bounds();
  layer_->setBounds(b);
  // Compares the requested rect; only a size change resizes subviews and marks layout, so
  // scrolling the bounds origin does not.
  if (b == oldBounds) return;
  animatableChange("bounds", oldBounds, b);
  if (b.size != oldBounds.size) {
    resizeSubviews(oldBounds.size);
    setNeedsLayout();
  }
}

void View::setCenter(gfx::Point c) {
  gfx::Point old = center();
  layer_->setPosition(c);
  if (old != c) animatableChange("position", old, c);
}

void View::setTransform(const gfx::AffineTransform& t) {
  gfx::Transform3D old = layer_->transform();
  layer_->setAffineTransform(t);
  // Compared as the layer's 3D transform, the form the change is recorded in.
  if (old != layer_->transform()) animatableChange("transform", old, layer_->transform());
}

void View::setAlpha(double a) {
  double old = alpha();
  layer_->setOpacity(a);
  if (old != a) animatableChange("opacity", old, a);
}

void View::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  layer_->setHidden(hidden);
  // A hidden view cannot keep keyboard focus.
  if (hidden && isFirstResponder()) resignFirstResponder();
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
  // A missing background counts as clear, so going from none to a colour animates from clear.
  gfx::Color old = backgroundColor().value_or(gfx::Color::clearColor());
  layer_->setBackgroundColor(color);
  gfx::Color now = color.value_or(gfx::Color::clearColor());
  if (old != now) animatableChange("backgroundColor", old, now);
}

std::optional<gfx::Color> View::tintColor() const {
  // The walk stops at the nearest view with its own tint; this value is used only when none has
  // one.
  gfx::Color tint = gfx::Color::rgba(0, 122.0 / 255, 1);
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->tintColor_) {
      tint = *v->tintColor_;
      break;
    }
  }
  if (effectiveTintAdjustmentMode() != TintAdjustmentMode::Dimmed) return tint;
  gfx::Color::RGBA c = tint.getRGBA();
  // Dimmed tints become grey by weighted lightness, alpha kept: the default (0, 0.478, 1) gives
  // 0.59·0.478 + 0.11 ≈ 0.39.
  return gfx::Color::white(0.3 * c.red + 0.59 * c.green + 0.11 * c.blue, c.alpha);
}

void View::setTintColor(std::optional<gfx::Color> color) {
  tintColor_ = std::move(color);
  setNeedsDisplay();
}

void View::setTintAdjustmentMode(TintAdjustmentMode mode) {
  if (mode == tintAdjustmentMode_) return;
  tintAdjustmentMode_ = mode;
  // Everything below draws its tint anew.
  std::vector<View*> pending{this};
  // Iterative depth-first walk marking this view and every descendant, since their effective mode
  // may follow this one.
  while (!pending.empty()) {
    View* v = pending.back();
    pending.pop_back();
    v->setNeedsDisplay();
    for (const auto& sub : v->subviews_) pending.push_back(sub.get());
  }
}

TintAdjustmentMode View::effectiveTintAdjustmentMode() const {
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (v->tintAdjustmentMode_ != TintAdjustmentMode::Automatic) return v->tintAdjustmentMode_;
  }
  // A chain that is automatic all the way to the root resolves to normal.
  return TintAdjustmentMode::Normal;
}

void View::resizeSubviews(gfx::Size oldSize) {
  if (!autoresizesSubviews_) return;
  gfx::Size newSize = bounds().size;
  // Iterates a copy so callbacks that change the subview list do not disturb the loop.
  auto subs = subviews_;
  for (auto& sub : subs) sub->autoresize(oldSize, newSize);
}

void View::autoresize(gfx::Size oldSuper, gfx::Size newSuper) {
  if (autoresizingMask_ == UIViewAutoresizingNone) return;
  gfx::Rect f = frame();
  auto adjust = [](double& origin, double& size, double oldTotal, double newTotal, bool flexMin, bool flexSize,
                   bool flexMax) {
    // Spreads the change of the superview's size over the flexible parts in proportion to their
    // current sizes, equally when they are all zero; any rest goes to the right or bottom margin.
    // Example: width 300→400, origin 50, width 100, flexible left and width: total 150, origin
    // gains 100·50/150 to 83.3, width gains 100·100/150 to 166.7, right margin stays 150.
    double delta = newTotal - oldTotal;
    int count = int(flexMin) + int(flexSize) + int(flexMax);
    if (delta == 0 || count == 0) return;
    double minMargin = origin, maxMargin = oldTotal - origin - size;
    double total = (flexMin ? minMargin : 0) + (flexSize ? size : 0) + (flexMax ? maxMargin : 0);
    double shareMin, shareSize;
    if (total > 0) {
      shareMin = flexMin ? minMargin / total : 0;
      shareSize = flexSize ? size / total : 0;
    } else {
      shareMin = flexMin ? 1.0 / count : 0;
      shareSize = flexSize ? 1.0 / count : 0;
    }
    origin += delta * shareMin;
    // Shrinking never makes the size negative.
    size = std::max(0.0, size + delta * shareSize);
  };
  unsigned m = autoresizingMask_;
  adjust(f.origin.x, f.size.width, oldSuper.width, newSuper.width, m & UIViewAutoresizingFlexibleLeftMargin,
         m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
  adjust(f.origin.y, f.size.height, oldSuper.height, newSuper.height, m & UIViewAutoresizingFlexibleTopMargin,
         m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin);
  // setFrame only on a real change; it goes on to resize this view's own subviews in turn.
  if (f != frame()) setFrame(f);
}

// --- Hierarchy

std::shared_ptr<Window> View::window() const {
  const View* v = this;
  while (auto s = v->superview_.lock()) v = s.get();
  auto* w = dynamic_cast<const Window*>(v);
  if (!w) return nullptr;
  return std::static_pointer_cast<Window>(std::const_pointer_cast<ns::Object>(w->shared_from_this()));
}

bool View::isDescendantOfView(const View* view) const {
  if (!view) return false;
  // Starts at this view, so a view counts as its own descendant.
  for (const View* v = this; v;) {
    if (v == view) return true;
    auto s = v->superview_.lock();
    v = s.get();
  }
  return false;
}

void View::addSubview(const ViewPtr& view) { attachSubview(view, subviews_.size()); }

void View::insertSubviewAtIndex(const ViewPtr& view, size_t index) { attachSubview(view, index); }

void View::insertSubviewBelowSubview(const ViewPtr& view, const ViewPtr& sibling) {
  if (view == sibling) return;
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) {
    addSubview(view);
    return;
  }
  // When view already sits before sibling, removing it first shifts sibling down one. Example:
  // [A,B,C], A below C: index 2 becomes 1, and after removal [B,C] the insert gives [B,A,C].
  size_t index = static_cast<size_t>(it - subviews_.begin());
  if (view && view->superview_.lock().get() == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    if (own != subviews_.end() && own < it) --index;
  }
  attachSubview(view, index);
}

void View::insertSubviewAboveSubview(const ViewPtr& view, const ViewPtr& sibling) {
  if (view == sibling) return;
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) {
    addSubview(view);
    return;
  }
  // One past sibling; for [A,B,C], A above B gives index 2, lowered to 1, ending as [B,A,C].
  size_t index = static_cast<size_t>(it - subviews_.begin()) + 1;
  if (view && view->superview_.lock().get() == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    if (own != subviews_.end() && own < it) --index;
  }
  attachSubview(view, index);
}

void View::bringSubviewToFront(const ViewPtr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  // The local reference keeps the view alive between erase and reinsertion.
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
}

void View::sendSubviewToBack(const ViewPtr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
}

void View::attachSubview(const ViewPtr& view, size_t index) {
  // Rejects null, self and any ancestor of this view, which would make a cycle.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  // Holds the view while it is erased from its old superview's list, which may hold its only other
  // reference.
  ViewPtr keep = view;
  ViewPtr oldSuper = keep->superview();
  if (oldSuper.get() == this) {
    // A move among its siblings: no change of superview or window to announce.
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    return;
  }
  auto oldWindow = keep->window();
  auto newWindow = window();
  // Order: willMoveToSuperview, willMoveToWindow down the subtree, willRemoveSubview on the old
  // superview, list changes, didMoveToSuperview, didMoveToWindow, didAddSubview; then both views
  // are marked for layout.
  keep->willMoveToSuperview(this);
  // Window callbacks only when the window differs; moving within one window sends none.
  if (oldWindow != newWindow) keep->propagateWindowChange(oldWindow.get(), newWindow.get(), false);
  if (oldSuper) {
    oldSuper->willRemoveSubview(*keep);
    auto& list = oldSuper->subviews_;
    list.erase(std::find(list.begin(), list.end(), keep));
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = std::static_pointer_cast<View>(shared_from_this());
  keep->didMoveToSuperview();
  if (oldWindow != newWindow) keep->propagateWindowChange(oldWindow.get(), newWindow.get(), true);
  didAddSubview(*keep);
  setNeedsLayout();
  keep->setNeedsLayout();
}

void View::removeFromSuperview() { detachFromSuperview(true); }

void View::detachFromSuperview(bool notify) {
  ViewPtr oldSuper = superview();
  if (!oldSuper) return;
  // Keeps this view alive after its superview's list drops it.
  auto keep = std::static_pointer_cast<View>(shared_from_this());
  auto oldWindow = window();
  // With notify false the view leaves silently: no superview or window callbacks and no
  // first-responder resignation.
  if (notify) {
    willMoveToSuperview(nullptr);
    if (oldWindow) propagateWindowChange(oldWindow.get(), nullptr, false);
    oldSuper->willRemoveSubview(*this);
  }
  auto& list = oldSuper->subviews_;
  list.erase(std::find(list.begin(), list.end(), keep));
  superview_.reset();
  if (notify) {
    didMoveToSuperview();
    if (oldWindow) propagateWindowChange(oldWindow.get(), nullptr, true);
  }
  oldSuper->setNeedsLayout();
}

void View::propagateWindowChange(Window* oldWindow, Window* newWindow, bool after) {
  if (after) {
    // A view that leaves its window gives up the keyboard.
    if (!newWindow && isFirstResponder()) resignFirstResponder();
    didMoveToWindow();
  } else {
    willMoveToWindow(newWindow);
  }
  // Copy so a callback that edits the subview list does not break the recursion.
  auto subs = subviews_;
  for (auto& sub : subs) sub->propagateWindowChange(oldWindow, newWindow, after);
}

ViewPtr View::viewWithTag(int64_t tag) {
  // Pre-order search: this view first, then each subtree in list order.
  if (tag_ == tag) return std::static_pointer_cast<View>(shared_from_this());
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// --- Layout and display

void View::setNeedsLayout() {
  needsLayout_ = true;
  if (layoutQueued_) return;
  auto self = weak_from_this().lock();
  // needsLayout_ stays set, so an ancestor's pass still lays it out.
  if (!self) return;  // still being made: its superview's pass reaches it
  layoutQueued_ = true;
  gPendingLayout.push_back(std::static_pointer_cast<View>(self));
  scheduleFlush();
}

void View::layoutIfNeeded() {
  auto keep = std::static_pointer_cast<View>(shared_from_this());
  // needsLayout_ is cleared before layoutSubviews, so marks made during layout stay for a later
  // round; inLayout_ makes a nested call on the same view skip its own layout.
  if (needsLayout_ && !inLayout_) {
    needsLayout_ = false;
    inLayout_ = true;
    auto controller = viewController();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
    inLayout_ = false;
  }
  // Subviews are visited even when this view was not marked, so marked descendants anywhere below
  // are reached.
  auto subs = subviews_;
  for (auto& sub : subs) sub->layoutIfNeeded();
}

void View::sizeToFit() {
  // Passes the current size; the origin is kept.
  gfx::Size size = sizeThatFits(bounds().size);
  gfx::Rect f = frame();
  f.size = size;
  setFrame(f);
}

void View::setNeedsDisplay() {
  needsDisplay_ = true;
  if (displayQueued_) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  displayQueued_ = true;
  gPendingDisplay.push_back(std::static_pointer_cast<View>(self));
  scheduleFlush();
}

void View::displayIfNeeded() {
  if (!needsDisplay_) return;
  needsDisplay_ = false;
  drawRect(bounds());
}

void View::flushPendingPasses() {
  // Cleared first so views marked during this flush schedule another one.
  gFlushScheduled = false;
  // Layout may mark more views; a few rounds settle any sane tree.
  for (int round = 0; round < 8 && !gPendingLayout.empty(); ++round) {
    auto pending = std::move(gPendingLayout);
    // Makes the moved-from vector a defined empty list for new marks.
    gPendingLayout.clear();
    for (auto& weak : pending) {
      auto view = weak.lock();
      if (!view) continue;
      view->layoutQueued_ = false;
      if (!view->needsLayout_) continue;
      ViewPtr root = view;
      while (auto s = root->superview()) root = s;
      root->layoutIfNeeded();
    }
  }
  // Display runs once, after all layout rounds; marks made while drawing go to a later flush.
  auto pending = std::move(gPendingDisplay);
  gPendingDisplay.clear();
  for (auto& weak : pending) {
    if (auto view = weak.lock()) {
      view->displayQueued_ = false;
      view->displayIfNeeded();
    }
  }
}

// --- Coordinates

gfx::Point View::toSuperview(gfx::Point p) const {
  gfx::Rect b = bounds();
  gfx::Point anchor = layer_->anchorPoint();
  // Makes the point relative to the anchor, transforms it and places it at the center. Example:
  // bounds (0,0,100,50), anchor (0.5,0.5), identity, center (60,40): (0,0) → (−50,−25) → (10,15).
  gfx::Point local{p.x - b.origin.x - anchor.x * b.size.width, p.y - b.origin.y - anchor.y * b.size.height};
  gfx::Point t = transform().apply(local);
  gfx::Point c = center();
  return {c.x + t.x, c.y + t.y};
}

gfx::Point View::fromSuperview(gfx::Point p) const {
  gfx::Point c = center();
  // Undoes toSuperview step by step in reverse order.
  gfx::Point local = transform().invert().apply(gfx::Point{p.x - c.x, p.y - c.y});
  gfx::Rect b = bounds();
  gfx::Point anchor = layer_->anchorPoint();
  return {local.x + b.origin.x + anchor.x * b.size.width, local.y + b.origin.y + anchor.y * b.size.height};
}

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const {
  gfx::Point p = point;
  // Lifts the point through every ancestor to root coordinates, then lowers it into view when one
  // is given.
  for (const View* v = this;;) {
    auto s = v->superview_.lock();
    if (!s) break;
    p = v->toSuperview(p);
    v = s.get();
  }
  return view ? view->convertPointFromView(p, nullptr) : p;
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const {
  // Gathers the chain below the root and applies fromSuperview from the top down.
  gfx::Point p = view ? view->convertPointToView(point, nullptr) : point;
  std::vector<const View*> chain;
  for (const View* v = this;;) {
    auto s = v->superview_.lock();
    if (!s) break;
    chain.push_back(v);
    v = s.get();
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

namespace {
template <typename Convert>
gfx::Rect convertCorners(const gfx::Rect& rect, Convert convert) {
  // A null rect is returned unchanged.
  if (rect.isNull()) return rect;
  gfx::Rect r = rect.standardized();
  // Bounding box of the four converted corners, so a rotated rect gives its enclosing axis-aligned
  // rect.
  gfx::Point corners[4] = {convert(gfx::Point{r.minX(), r.minY()}), convert(gfx::Point{r.maxX(), r.minY()}),
                           convert(gfx::Point{r.minX(), r.maxY()}), convert(gfx::Point{r.maxX(), r.maxY()})};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return gfx::Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const {
  return convertCorners(rect, [&](gfx::Point p) { return convertPointToView(p, view); });
}

gfx::Rect View::convertRectFromView(const gfx::Rect& rect, const View* view) const {
  return convertCorners(rect, [&](gfx::Point p) { return convertPointFromView(p, view); });
}

// --- Hit testing and the responder chain

bool View::pointInside(gfx::Point point) const { return bounds().contains(point); }

ViewPtr View::hitTest(gfx::Point point) {
  // A view rejected here hides its whole subtree from the hit test, even subviews that reach
  // beyond its bounds.
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  auto subs = subviews_;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    // Tries the last subview, the front-most, first, with the point converted into its
    // coordinates.
    if (auto hit = (*it)->hitTest((*it)->fromSuperview(point))) return hit;
  }
  return std::static_pointer_cast<View>(shared_from_this());
}

std::shared_ptr<Responder> View::nextResponder() const {
  // A root view's controller comes before its superview.
  if (auto controller = viewController_.lock()) return controller;
  return superview_.lock();
}

std::shared_ptr<ViewController> View::viewController() const { return viewController_.lock(); }

}  // namespace ui

/*
 * Implements the headless scroll view. Every offset change goes through applyOffset, which moves
 * the bounds origin and then tells the subclass hook, the observers and the delegate. moveInSteps
 * breaks a move into half-view steps. An animated move finishes at once; only its end report waits
 * on a main run-loop timer, whose presence marks the animation as pending.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ScrollView, View, "UIScrollView")

namespace {

bool finite(gfx::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

ScrollView::ScrollView() { setClipsToBounds(true); }

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  if (animationTimer_) animationTimer_->invalidate();
}

// --- Content

void ScrollView::applyOffset(gfx::Point offset) {
  gfx::Point old = contentOffset();
  // An unchanged offset reports nothing, so a zero-length move is silent.
  if (offset == old) return;
  gfx::Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  // Keeps the view alive if a hook, observer or delegate drops the last reference
  // mid-notification.
  auto keep = shared_from_this();
  contentOffsetDidChange();
  offsetObservers_.forEach([&](const auto& entry) {
    if (entry.handler) entry.handler(old, offset);
  });
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(gfx::Point offset) { setContentOffset(offset, false); }

void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
  if (!finite(offset)) return;
  // Any new offset takes over, so the old animation's end report is cancelled and never sent.
  if (animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
  }
  if (!animated || offset == contentOffset()) {
    // An unanimated move drops a pending scroll-to-top, so it never reports reaching the top.
    scrollingToTop_ = false;
    applyOffset(offset);
    return;
  }
  moveInSteps(offset);
  // Weak capture, so the pending timer does not keep the view alive until it fires.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  animationTimer_ = ns::RunLoop::main().performAfter(kScrollAnimationDuration, [weak] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->endScrollingAnimation();
  });
}

void ScrollView::endScrollingAnimation() {
  animationTimer_.reset();
  auto keep = shared_from_this();
  auto d = delegate();
  if (d) d->scrollViewDidEndScrollingAnimation(*this);
  // Set only by simulateStatusBarTap, so only a scroll-to-top adds did-scroll-to-top after the end
  // report.
  if (scrollingToTop_) {
    scrollingToTop_ = false;
    if (d) d->scrollViewDidScrollToTop(*this);
  }
}

void ScrollView::moveInSteps(gfx::Point target) {
  gfx::Point start = contentOffset();
  double dx = target.x - start.x, dy = target.y - start.y;
  gfx::Size size = bounds().size;
  // Each step is half the visible size on its axis; in a zero-size view, the whole axis moves in
  // one step.
  double stepX = size.width > 0 ? size.width / 2 : std::fabs(dx);
  double stepY = size.height > 0 ? size.height / 2 : std::fabs(dy);
  double steps = 1;
  // Example: view 320 x 568, dy = 1000: stepY = 284, so steps = ceil(1000 / 284) = 4, giving
  // did-scroll at +250, +500, +750, then at the target.
  if (stepX > 0) steps = std::max(steps, std::ceil(std::fabs(dx) / stepX));
  if (stepY > 0) steps = std::max(steps, std::ceil(std::fabs(dy) / stepY));
  // A content of absurd size would make a step each point apart: past this, jump in fewer.
  steps = std::min(steps, 10000.0);
  auto keep = shared_from_this();
  for (double i = 1; i < steps; ++i) applyOffset({start.x + dx * i / steps, start.y + dy * i / steps});
  applyOffset(target);
}

void ScrollView::setContentSize(gfx::Size size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
}

gfx::Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

gfx::Point ScrollView::maximumContentOffset() const {
  gfx::Point min = minimumContentOffset();
  gfx::Size size = bounds().size;
  // Never below the minimum, so content shorter than the view rests there. Example: top inset 64,
  // content 400 tall, view 568 tall: min y = -64; 400 - 568 = -168, so max y = -64.
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

gfx::Point ScrollView::clampToRestingRange(gfx::Point p) const {
  gfx::Point min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

void ScrollView::scrollRectToVisible(const gfx::Rect& rect, bool animated) {
  if (rect.isNull() || !finite(rect.origin) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
    return;
  gfx::Rect r = rect.standardized();
  gfx::Rect visible = bounds();
  gfx::Point offset = visible.origin;
  auto axis = [](double& origin, double length, double lo, double hi) {
    // The rect's start is shown when the rect is longer than the view or starts before the visible
    // part; otherwise its end is brought in only if past. Example: visible y 0 to 568, rect 600 to
    // 700: the origin becomes 132.
    if (hi - lo > length || lo < origin) {
      origin = lo;
    } else if (hi > origin + length) {
      origin = hi - length;
    }
  };
  axis(offset.x, visible.size.width, r.minX(), r.maxX());
  axis(offset.y, visible.size.height, r.minY(), r.maxY());
  setContentOffset(clampToRestingRange(offset), animated);
}

// --- Zooming

void ScrollView::setMinimumZoomScale(double s) {
  if (std::isfinite(s) && s > 0) minimumZoomScale_ = s;
}

void ScrollView::setMaximumZoomScale(double s) {
  if (std::isfinite(s) && s > 0) maximumZoomScale_ = s;
}

void ScrollView::setZoomScale(double scale) {
  if (!std::isfinite(scale)) return;
  auto d = delegate();
  ViewPtr zoomed = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  if (!zoomed) return;
  // std::clamp needs lo <= hi, so swapped limits are sorted here.
  double lo = std::min(minimumZoomScale_, maximumZoomScale_);
  zoomScale_ = std::clamp(scale, lo, std::max(minimumZoomScale_, maximumZoomScale_));
  zoomed->setTransform(gfx::AffineTransform::makeScale(zoomScale_, zoomScale_));
  // Scaled about its centre; moved back so the content starts at the origin.
  gfx::Size size = zoomed->frame().size;
  // Example: a 100 x 100 view at scale 2 has a 200 x 200 frame; centring it at (100, 100) puts the
  // frame's origin at (0, 0).
  zoomed->setCenter({size.width / 2, size.height / 2});
  setContentSize(size);
  auto keep = shared_from_this();
  d->scrollViewDidZoom(*this);
}

// --- Dragging

bool ScrollView::bouncesVertically() const {
  return bounces_ && (alwaysBounceVertical_ || contentSize_.height > bounds().size.height);
}

bool ScrollView::bouncesHorizontally() const {
  return bounces_ && (alwaysBounceHorizontal_ || contentSize_.width > bounds().size.width);
}

gfx::Point ScrollView::pageTarget(gfx::Point offset, gfx::Point velocity) const {
  gfx::Size page = bounds().size;
  auto axis = [](double at, double length, double v) {
    if (length <= 0) return at;
    double index = at / length;
    // Velocity picks the page: forward rounds up, backward rounds down, none rounds to the
    // nearest. Example: page 320, offset 500 (index 1.5625): v > 0 gives 640, v < 0 gives 320, v =
    // 0 gives 640.
    index = v > 0 ? std::ceil(index) : v < 0 ? std::floor(index) : std::round(index);
    return index * length;
  };
  return {axis(offset.x, page.width, velocity.x), axis(offset.y, page.height, velocity.y)};
}

void ScrollView::simulateDrag(gfx::Point offsetChange, gfx::Point velocity) {
  if (!scrollEnabled_ || !finite(offsetChange) || !finite(velocity)) return;
  auto keep = shared_from_this();
  // A drag interrupts an animated scroll, including a scroll-to-top, which then reports nothing.
  if (animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
    scrollingToTop_ = false;
  }
  tracking_ = true;
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);

  gfx::Point start = contentOffset();
  gfx::Point target{start.x + offsetChange.x, start.y + offsetChange.y};
  gfx::Point min = minimumContentOffset(), max = maximumContentOffset();
  // An axis that does not bounce cannot be dragged past its edges (nor from them).
  if (!bouncesHorizontally()) target.x = std::clamp(target.x, std::min(start.x, min.x), std::max(start.x, max.x));
  if (!bouncesVertically()) target.y = std::clamp(target.y, std::min(start.y, min.y), std::max(start.y, max.y));
  moveInSteps(target);
  // Tracking covers only the finger's own movement; the coast below runs with tracking false.
  tracking_ = false;

  gfx::Point here = contentOffset();
  // Measured from the minimum offset, so with a top inset of 64 the pull must reach y <= -124.
  // Only the first enabled refresh control among the direct subviews starts.
  if (here.y <= min.y - kRefreshPullDistance) {
    for (const auto& sub : subviews()) {
      if (auto refresh = std::dynamic_pointer_cast<RefreshControl>(sub); refresh && refresh->isEnabled()) {
        refresh->pullToRefresh();
        break;
      }
    }
  }

  // Example: released at y 100 with velocity 800: coasts to 100 + 400 = 500, before paging or
  // clamping.
  gfx::Point rest{here.x + velocity.x * kScrollDecelerationFactor, here.y + velocity.y * kScrollDecelerationFactor};
  if (pagingEnabled_) rest = pageTarget(here, velocity);
  rest = clampToRestingRange(rest);
  if (auto d = delegate()) {
    d->scrollViewWillEndDragging(*this, velocity, rest);
    // The delegate's target is clamped again; a non-finite one is replaced by the drag's end
    // point, clamped.
    rest = finite(rest) ? clampToRestingRange(rest) : clampToRestingRange(here);
  }
  // Already at rest means no coast: did-end-dragging hears false and no deceleration calls follow.
  bool decelerate = rest != contentOffset();
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  dragging_ = false;
  if (!decelerate) return;
  decelerating_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  moveInSteps(rest);
  decelerating_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

ns::ObserverId ScrollView::addContentOffsetObserver(const void* owner, OffsetObserver observer) {
  return offsetObservers_.add(owner, std::move(observer));
}

// --- Status bar

namespace {

bool showsOnScreen(const View& view, const Window& window) {
  for (const View* v = &view; v; v = v->superview().get()) {
    // Hidden, or alpha below 0.01, anywhere up the superview chain keeps the view from counting.
    if (v->isHidden() || v->alpha() < 0.01) return false;
  }
  gfx::Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
  return inWindow.intersects(window.bounds());
}

void collectScrollsToTop(const ViewPtr& view, const Window& window, std::vector<std::shared_ptr<ScrollView>>& out) {
  if (auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
      scroll && scroll->scrollsToTop() && showsOnScreen(*scroll, window)) {
    out.push_back(scroll);
  }
  // Searches below every view, so nested scroll views count too and can make more than one
  // candidate.
  for (const auto& sub : view->subviews()) collectScrollsToTop(sub, window, out);
}

}  // namespace

std::shared_ptr<ScrollView> ScrollView::simulateStatusBarTap(const std::shared_ptr<Window>& window) {
  if (!window || window->isHidden()) return nullptr;
  std::vector<std::shared_ptr<ScrollView>> candidates;
  collectScrollsToTop(window, *window, candidates);
  // With two or more, the platform cannot tell which one the user means and scrolls none.
  if (candidates.size() != 1) return nullptr;
  auto scroll = candidates.front();
  if (auto d = scroll->delegate(); d && !d->scrollViewShouldScrollToTop(*scroll)) return nullptr;
  // Only y moves, and the top is the minimum offset, so a top inset is respected.
  gfx::Point top{scroll->contentOffset().x, scroll->minimumContentOffset().y};
  if (top == scroll->contentOffset()) {
    if (auto d = scroll->delegate()) d->scrollViewDidScrollToTop(*scroll);
    return scroll;
  }
  scroll->setContentOffset(top, true);
  // Set after the animated move starts; endScrollingAnimation then adds did-scroll-to-top to its
  // end report.
  scroll->scrollingToTop_ = true;
  return scroll;
}

}  // namespace ui

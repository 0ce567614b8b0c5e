// ui::ScrollView: a view that shows part of a larger content: the content offset (the origin of
// its bounds), the content size and insets, paging, bouncing, scroll-to-top, zooming and the
// indicator flags, with a delegate told of scrolling, dragging, deceleration and zooming.
//
// Headless: nobody's finger moves it; tests drive it with simulateDrag, which plays one drag
// through the delegate as the platform does (will begin dragging, did scroll for every step,
// will end and did end dragging, then, when the content coasts on, will begin and did end
// decelerating). Steps are at most half the view's height or width apart, so content that
// scrolls past is seen at every step (the table view displays each row it passes). The coast
// after a drag is instant. An animated setContentOffset moves at once and reports the end of its
// animation kScrollAnimationDuration seconds of clock time later, on the main run loop.
//
// The content offset is observable (addContentOffsetObserver): observers hear every change, in
// the order added, after the view has moved and before the delegate's did-scroll.
//
// Ownership: held by shared_ptr; the delegate is held weakly. Threads: main thread only.
// Failure: non-finite offsets, sizes and scales are ignored; nothing throws.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/observer_list.h"
#include "platform/ui/view.h"

namespace ns {
class Timer;
}

namespace ui {

class ScrollView;

inline constexpr double kScrollAnimationDuration = 0.3;
// How far the content coasts after a drag: velocity (points per second) times this factor, the
// distance of the platform's normal deceleration.
inline constexpr double kScrollDecelerationFactor = 0.5;
// How far above its top a scroll view must be pulled for its refresh control to start.
inline constexpr double kRefreshPullDistance = 60;

// Every method is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  // velocity in points per second; targetContentOffset is where the content will come to rest,
  // and the delegate may move it.
  virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/, gfx::Point /*velocity*/,
                                         gfx::Point& /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& /*scrollView*/) {}
  // The subview that zooming scales; none means the view does not zoom.
  virtual ViewPtr viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return nullptr; }
  virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
  NS_DECLARE_CLASS(ScrollView)
 public:
  using OffsetObserver = std::function<void(gfx::Point oldOffset, gfx::Point newOffset)>;

  ScrollView();
  explicit ScrollView(const gfx::Rect& frame);
  ~ScrollView() override;

  // --- Content
  gfx::Point contentOffset() const { return bounds().origin; }
  // Not clamped: an offset beyond the content is kept (a pulled-down list sits at a negative y).
  void setContentOffset(gfx::Point offset);
  // Animated: the content moves at once (did-scroll as it goes) and the delegate hears
  // did-end-scrolling-animation when the animation's time is up; an unchanged offset does not
  // animate. A later scroll takes over from an unfinished animation, which then reports nothing.
  void setContentOffset(gfx::Point offset, bool animated);
  gfx::Size contentSize() const { return contentSize_; }
  void setContentSize(gfx::Size size);
  gfx::EdgeInsets contentInset() const { return contentInset_; }
  virtual void setContentInset(gfx::EdgeInsets insets) { contentInset_ = insets; }
  gfx::EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(gfx::EdgeInsets insets) { indicatorInsets_ = insets; }
  // The offsets a drag comes to rest within: from minus the top and left insets to where the
  // content's end (plus the bottom and right insets) meets the view's end.
  gfx::Point minimumContentOffset() const;
  gfx::Point maximumContentOffset() const;
  // Scrolls as little as needed to show rect (content coordinates), within the resting range.
  void scrollRectToVisible(const gfx::Rect& rect, bool animated);

  // --- Behaviour
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsHorizontalIndicator_ = s; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool s) { showsVerticalIndicator_ = s; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool d) { directionalLock_ = d; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool d) { delaysContentTouches_ = d; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool c) { canCancelContentTouches_ = c; }

  // --- State
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // An animated setContentOffset has not reported its end yet.
  bool isScrollAnimating() const { return animationTimer_ != nullptr; }

  // --- Zooming: the delegate's view for zooming is scaled and the content size follows it.
  double zoomScale() const { return zoomScale_; }
  // Clamped to the minimum and maximum; tells the delegate.
  void setZoomScale(double scale);
  void setZoomScale(double scale, bool /*animated*/) { setZoomScale(scale); }
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double s);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double s);

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

  // Observers of the content offset (see the contract above); owner identifies them for removal.
  ns::ObserverId addContentOffsetObserver(const void* owner, OffsetObserver observer);
  void removeContentOffsetObserver(ns::ObserverId id) { offsetObservers_.remove(id); }
  void removeContentOffsetObserver(const void* owner) { offsetObservers_.removeOwner(owner); }

  // --- Driving it (tests): one drag by the user that changes the content offset by
  // offsetChange (positive y scrolls towards the end) and lets go at velocity (points per
  // second, in the same sense). Beyond the content the view follows the finger when it bounces
  // on that axis and stops at the edge when not; on release it comes to rest within the resting
  // range, on a page boundary when paging. Pulling far enough above the top starts a refresh
  // control among the subviews. Nothing happens while scrolling is disabled.
  void simulateDrag(gfx::Point offsetChange, gfx::Point velocity = {});

  // A tap on the status bar: the one visible scroll view of window that scrolls to top, if
  // exactly one has the flag, scrolls animated to its top (the delegate may refuse) and hears
  // did-scroll-to-top when there. The view that scrolled, else nullptr.
  static std::shared_ptr<ScrollView> simulateStatusBarTap(const std::shared_ptr<Window>& window);

 protected:
  // Runs after every change of the content offset, before the observers and the delegate.
  virtual void contentOffsetDidChange() {}

 private:
  // Moves to offset in steps no longer than half the view, did-scroll at each.
  void moveInSteps(gfx::Point target);
  void applyOffset(gfx::Point offset);
  void endScrollingAnimation();
  gfx::Point clampToRestingRange(gfx::Point p) const;
  bool bouncesVertically() const;
  bool bouncesHorizontally() const;
  gfx::Point pageTarget(gfx::Point offset, gfx::Point velocity) const;

  std::weak_ptr<ScrollViewDelegate> delegate_;
  gfx::Size contentSize_;
  gfx::EdgeInsets contentInset_;
  gfx::EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool scrollsToTop_ = true;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  bool directionalLock_ = false;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool scrollingToTop_ = false;
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  std::shared_ptr<ns::Timer> animationTimer_;
  ns::ObserverList<OffsetObserver> offsetObservers_;
};

}  // namespace ui

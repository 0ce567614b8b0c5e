// The gesture recognizers the screens use: tap (one or more taps in place), swipe (a quick
// stroke in one of the allowed directions), long press (held in place; began after the minimum
// duration on the clock, changed while moving, ended on lifting) and pan (a drag: began once the
// finger has moved, changed as it moves, ended on lifting; with its translation and velocity).
//
// Thresholds are points in window coordinates and seconds on ns::Clock; a long press waits on a
// timer of the main run loop, so tests advance the manual clock to let it begin. Threads: main
// thread only.
#pragma once

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/ui/gesture_recognizer.h"

namespace ns {
class Timer;
}

namespace ui {

// How far a tap may move and still be a tap; how long between the taps of a multiple tap.
inline constexpr double kTapAllowableMovement = 10;
inline constexpr double kMultipleTapInterval = 0.35;
// How far a swipe must go in its direction (and at most half as far across).
inline constexpr double kSwipeMinimumDistance = 50;
// How far a pan must move before it begins.
inline constexpr double kPanMinimumDistance = 10;

class TapGestureRecognizer : public GestureRecognizer {
  NS_DECLARE_CLASS(TapGestureRecognizer)
 public:
  using GestureRecognizer::GestureRecognizer;
  TapGestureRecognizer() = default;

  int64_t numberOfTapsRequired() const { return tapsRequired_; }
  // At least 1.
  void setNumberOfTapsRequired(int64_t n) { tapsRequired_ = std::max<int64_t>(1, n); }
  int64_t numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int64_t n) { touchesRequired_ = std::max<int64_t>(1, n); }

 protected:
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void reset() override { taps_ = 0; }
  bool waitsForMoreTouches() const override { return taps_ > 0 && taps_ < tapsRequired_; }

 private:
  int64_t tapsRequired_ = 1;
  int64_t touchesRequired_ = 1;
  int64_t taps_ = 0;
  double lastTapEnd_ = 0;
  gfx::Point start_;
};

// The platform's swipe directions (a mask).
enum SwipeGestureRecognizerDirection : unsigned {
  UISwipeGestureRecognizerDirectionRight = 1 << 0,
  UISwipeGestureRecognizerDirectionLeft = 1 << 1,
  UISwipeGestureRecognizerDirectionUp = 1 << 2,
  UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
  NS_DECLARE_CLASS(SwipeGestureRecognizer)
 public:
  using GestureRecognizer::GestureRecognizer;
  SwipeGestureRecognizer() = default;

  // Right by default.
  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }
  int64_t numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int64_t n) { touchesRequired_ = std::max<int64_t>(1, n); }

 protected:
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;

 private:
  void judge(gfx::Point at);

  unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
  int64_t touchesRequired_ = 1;
  gfx::Point start_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
  NS_DECLARE_CLASS(LongPressGestureRecognizer)
 public:
  using GestureRecognizer::GestureRecognizer;
  LongPressGestureRecognizer() = default;
  ~LongPressGestureRecognizer() override;

  // 0.5 s by default; negative values count as 0.
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double d);
  // 10 points by default.
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double m);

 protected:
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void reset() override;

 private:
  void stopTimer();

  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  gfx::Point start_;
  std::shared_ptr<ns::Timer> timer_;
};

class PanGestureRecognizer : public GestureRecognizer {
  NS_DECLARE_CLASS(PanGestureRecognizer)
 public:
  using GestureRecognizer::GestureRecognizer;
  PanGestureRecognizer() = default;

  int64_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(int64_t n) { minimumTouches_ = std::max<int64_t>(1, n); }
  int64_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(int64_t n) { maximumTouches_ = std::max<int64_t>(1, n); }

  // How far the finger has moved since the pan began (or since setTranslation), in view's
  // coordinates (the window's for null).
  gfx::Point translationInView(const View* view) const;
  // Makes the current translation read as translation in view's coordinates.
  void setTranslation(gfx::Point translation, const View* view);
  // Points per second over the last move (zero when no clock time passed).
  gfx::Point velocityInView(const View* view) const;

 protected:
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;

 private:
  int64_t minimumTouches_ = 1;
  int64_t maximumTouches_ = std::numeric_limits<int32_t>::max();
  gfx::Point start_;  // window coordinates: where translation counts from
  gfx::Point last_;
  double lastTime_ = 0;
  gfx::Point velocity_;
};

}  // namespace ui

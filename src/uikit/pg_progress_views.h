// The two determinate indicators of the progress overlay: a round one (a pie, or a ring when
// annular) and a rounded bar. Each redraws whenever one of its properties is set.
//
// Views: held by shared_ptr, main thread only. Drawing goes into gfx::currentContext() and does
// nothing without one.
#pragma once

#include "platform/graphics/color.h"
#include "platform/graphics/context.h"
#include "platform/ui/view.h"

// What an indicator implements to take the overlay's progress (0..1). The overlay forwards its
// progress to an indicator only when the indicator is one of these, so a custom view opts in by
// deriving from it.
class PGProgressReceiver {
 public:
  virtual ~PGProgressReceiver() = default;
  virtual void setProgress(double progress) = 0;
};

// A 37 x 37 round indicator: a pie filling clockwise from the top, or (annular) a ring of line
// width 5 over a faint full ring.
class PGRoundProgressView : public ui::View, public PGProgressReceiver {
  NS_DECLARE_CLASS(PGRoundProgressView)
 public:
  PGRoundProgressView();

  double progress() const { return progress_; }
  void setProgress(double progress) override;
  const gfx::Color& progressTintColor() const { return progressTintColor_; }
  void setProgressTintColor(const gfx::Color& color);
  const gfx::Color& backgroundTintColor() const { return backgroundTintColor_; }
  void setBackgroundTintColor(const gfx::Color& color);
  bool isAnnular() const { return annular_; }
  void setAnnular(bool annular);

  void drawRect(const gfx::Rect& rect) override;

 private:
  double progress_ = 0;
  gfx::Color progressTintColor_ = gfx::Color::white(1, 1);
  gfx::Color backgroundTintColor_ = gfx::Color::white(1, 0.1);
  bool annular_ = false;
};

// A 120 x 20 bar with semicircular ends: an outline, and the done part filled from the left.
class PGBarProgressView : public ui::View, public PGProgressReceiver {
  NS_DECLARE_CLASS(PGBarProgressView)
 public:
  PGBarProgressView();

  double progress() const { return progress_; }
  void setProgress(double progress) override;
  const gfx::Color& lineColor() const { return lineColor_; }
  void setLineColor(const gfx::Color& color);
  const gfx::Color& progressColor() const { return progressColor_; }
  void setProgressColor(const gfx::Color& color);
  const gfx::Color& progressRemainingColor() const { return progressRemainingColor_; }
  void setProgressRemainingColor(const gfx::Color& color);

  void drawRect(const gfx::Rect& rect) override;

 private:
  double progress_ = 0;
  gfx::Color lineColor_ = gfx::Color::whiteColor();
  gfx::Color progressColor_ = gfx::Color::whiteColor();
  gfx::Color progressRemainingColor_ = gfx::Color::clearColor();
};

namespace pg_drawing {
// Adds to path, whose current point is `current`, a line towards `through` that turns into an arc
// of radius tangent to the lines current-through and through-towards (the platform's arc-to).
// Returns the new current point. A radius of zero or less, or three points in a line, give a
// plain line to `through`.
gfx::Point addArcToPoint(gfx::Path& path, gfx::Point current, gfx::Point through, gfx::Point towards, double radius);
}  // namespace pg_drawing

// ui::ActivityIndicatorView: the spinning wait indicator: a style (large white, white, grey),
// animating or not, hidden while stopped unless told otherwise. Threads: main thread only.
#pragma once

#include <optional>

#include "platform/ui/view.h"

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
  NS_DECLARE_CLASS(ActivityIndicatorView)
 public:
  ActivityIndicatorView() : ActivityIndicatorView(ActivityIndicatorViewStyle::White) {}
  // Sized for the style (37 points for large, 20 otherwise), hidden until started.
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);

  ActivityIndicatorViewStyle style() const { return style_; }
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) { style_ = style; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);
  const std::optional<gfx::Color>& color() const { return color_; }
  void setColor(std::optional<gfx::Color> c) { color_ = std::move(c); }

  gfx::Size sizeThatFits(gfx::Size size) const override;
  std::string outlineText() const override { return animating_ ? "animating" : std::string(); }

 private:
  ActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  std::optional<gfx::Color> color_;
};

}  // namespace ui

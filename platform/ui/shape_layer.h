// ui::ShapeLayer: a layer that strokes and fills a path. The kit's shapes are rectangles with
// rounded corners, so the path is recorded as that: a rectangle (in the layer's coordinates) and
// a corner radius. Headless: the shape is kept, not drawn.
//
// Ownership: shared_ptr. Threads: main thread only.
#pragma once

#include <optional>

#include "platform/ui/layer.h"

namespace ui {

struct RoundedRectPath {
  gfx::Rect rect;
  double cornerRadius = 0;
  friend bool operator==(const RoundedRectPath&, const RoundedRectPath&) = default;
};

class ShapeLayer : public Layer {
  NS_DECLARE_CLASS(ShapeLayer)
 public:
  static std::shared_ptr<ShapeLayer> layer() { return std::make_shared<ShapeLayer>(); }

  const std::optional<RoundedRectPath>& path() const { return path_; }
  void setPath(std::optional<RoundedRectPath> p) { path_ = std::move(p); }
  // nullopt draws no fill / no stroke.
  const std::optional<gfx::Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<gfx::Color> c) { fillColor_ = std::move(c); }
  const std::optional<gfx::Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<gfx::Color> c) { strokeColor_ = std::move(c); }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }

 private:
  std::optional<RoundedRectPath> path_;
  std::optional<gfx::Color> fillColor_ = gfx::Color::blackColor();
  std::optional<gfx::Color> strokeColor_;
  double lineWidth_ = 1;
};

}  // namespace ui

#include "platform/ui/snapshot.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/shape_layer.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// Deep trees are drawn only so far: a cycle can't form, but a runaway tree should not exhaust
// the stack.
constexpr int kMaxDepth = 256;

// Places a child layer's coordinates inside its parent's: position, then the transform about
// the anchor point, then the bounds origin.
void placeLayer(gfx::Context& context, const Layer& layer) {
  gfx::Rect b = layer.bounds();
  gfx::Point anchor = layer.anchorPoint();
  context.translateCTM(layer.position().x, layer.position().y);
  if (!layer.transform().isIdentity()) context.concatCTM(layer.affineTransform());
  context.translateCTM(-anchor.x * b.width() - b.minX(), -anchor.y * b.height() - b.minY());
}

double radiusOf(const Layer& layer) {
  double r = layer.cornerRadius();
  return std::isfinite(r) && r > 0 ? r : 0;
}

void drawBackground(gfx::Context& context, const Layer& layer) {
  if (!layer.backgroundColor()) return;
  context.setFillColor(*layer.backgroundColor());
  context.fillPath(gfx::Path::roundedRect(layer.bounds(), radiusOf(layer)));
}

void drawBorder(gfx::Context& context, const Layer& layer) {
  double width = layer.borderWidth();
  if (!(width > 0) || !std::isfinite(width)) return;
  gfx::Rect outer = layer.bounds();
  double radius = radiusOf(layer);
  // The border lies inside the bounds: the ring between the outline and the outline inset by
  // the width.
  gfx::Path ring = gfx::Path::roundedRect(outer, radius);
  gfx::Rect inner = outer.insetBy(width, width);
  if (inner.width() > 0 && inner.height() > 0) ring.addRoundedRect(inner, std::max(0.0, radius - width));
  context.setFillColor(layer.borderColor());
  context.fillPath(ring, gfx::FillRule::EvenOdd);
}

void clipIfMasking(gfx::Context& context, const Layer& layer) {
  if (layer.masksToBounds()) context.clipToPath(gfx::Path::roundedRect(layer.bounds(), radiusOf(layer)));
}

bool invisible(const Layer& layer) { return layer.isHidden() || !(layer.opacity() > 0); }

bool castsShadow(const Layer& layer) {
  return layer.shadowOpacity() > 0 && layer.shadowColor().alpha() > 0 && std::isfinite(layer.shadowRadius());
}

// Opens a group for a translucent layer or one that casts a shadow (the group's outline casts
// it: a blur of twice the layer's shadow radius); returns whether one was opened.
bool beginGroup(gfx::Context& context, const Layer& layer) {
  const bool shadow = castsShadow(layer);
  if (layer.opacity() >= 1 && !shadow) return false;
  if (layer.opacity() < 1) context.setAlpha(layer.opacity());
  if (shadow) {
    const gfx::Color& color = layer.shadowColor();
    context.setShadow(layer.shadowOffset(), 2 * std::max(0.0, layer.shadowRadius()),
                      color.withAlpha(color.alpha() * std::min(1.0, layer.shadowOpacity())));
  }
  context.beginTransparencyLayer();
  return true;
}

// What every layer draws below its content: placed (by its position, or for the root only by
// its bounds origin), grouped when translucent, its background, its clip and its contents.
// Returns whether a transparency group was opened; closeLayerBox ends what this began and lays
// the border over everything inside.
bool openLayerBox(gfx::Context& context, const Layer& layer, bool placed) {
  context.saveGState();
  if (placed) {
    placeLayer(context, layer);
  } else {
    context.translateCTM(-layer.bounds().minX(), -layer.bounds().minY());
  }
  bool group = beginGroup(context, layer);
  drawBackground(context, layer);
  context.saveGState();
  clipIfMasking(context, layer);
  if (layer.contents()) context.drawImage(layer.contents(), layer.bounds());
  return group;
}

void closeLayerBox(gfx::Context& context, const Layer& layer, bool group) {
  context.restoreGState();
  drawBorder(context, layer);
  if (group) context.endTransparencyLayer();
  context.restoreGState();
}

void renderSublayers(gfx::Context& context, const Layer& layer, int depth);

// An explicit sublayer: a plain layer, or a shape layer with its path.
void renderLayer(gfx::Context& context, const Layer& layer, int depth) {
  if (invisible(layer) || depth > kMaxDepth) return;
  bool group = openLayerBox(context, layer, true);
  if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path()) {
    gfx::Path path = gfx::Path::roundedRect(shape->path()->rect, shape->path()->cornerRadius);
    if (shape->fillColor()) {
      context.setFillColor(*shape->fillColor());
      context.fillPath(path);
    }
    if (shape->strokeColor() && shape->lineWidth() > 0) {
      context.setStrokeColor(*shape->strokeColor());
      context.setLineWidth(shape->lineWidth());
      context.strokePath(path);
    }
  }
  renderSublayers(context, layer, depth);
  closeLayerBox(context, layer, group);
}

void renderSublayers(gfx::Context& context, const Layer& layer, int depth) {
  for (const auto& sublayer : layer.sublayers()) renderLayer(context, *sublayer, depth + 1);
}

// Where an image view puts its picture in bounds, by content mode.
gfx::Rect imageRect(ContentMode mode, gfx::Size image, const gfx::Rect& bounds) {
  double bw = bounds.width(), bh = bounds.height(), iw = image.width, ih = image.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      if (iw <= 0 || ih <= 0) return bounds;
      double k = mode == ContentMode::ScaleAspectFit ? std::min(bw / iw, bh / ih) : std::max(bw / iw, bh / ih);
      double w = iw * k, h = ih * k;
      return gfx::Rect(bounds.minX() + (bw - w) / 2, bounds.minY() + (bh - h) / 2, w, h);
    }
    default: break;
  }
  double x = bounds.minX() + (bw - iw) / 2, y = bounds.minY() + (bh - ih) / 2;
  switch (mode) {
    case ContentMode::Top: y = bounds.minY(); break;
    case ContentMode::Bottom: y = bounds.maxY() - ih; break;
    case ContentMode::Left: x = bounds.minX(); break;
    case ContentMode::Right: x = bounds.maxX() - iw; break;
    case ContentMode::TopLeft: x = bounds.minX(), y = bounds.minY(); break;
    case ContentMode::TopRight: x = bounds.maxX() - iw, y = bounds.minY(); break;
    case ContentMode::BottomLeft: x = bounds.minX(), y = bounds.maxY() - ih; break;
    case ContentMode::BottomRight: x = bounds.maxX() - iw, y = bounds.maxY() - ih; break;
    default: break;
  }
  return gfx::Rect(x, y, iw, ih);
}

void drawViewContent(gfx::Context& context, View& view) {
  const gfx::Rect bounds = view.bounds();
  if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
    if (auto image = imageView->displayedImage()) {
      context.drawImage(image, imageRect(view.contentMode(), image->size(), bounds));
    }
  } else if (auto* button = dynamic_cast<Button*>(&view)) {
    if (auto background = button->currentBackgroundImage()) context.drawImage(background, bounds);
  }
  gfx::ScopedCurrentContext current(&context);
  context.saveGState();
  view.drawRect(bounds);
  context.restoreGState();
}

void renderTree(gfx::Context& context, View& view, bool root, int depth) {
  const Layer& layer = *view.layer();
  if (invisible(layer) || depth > kMaxDepth) return;
  bool group = openLayerBox(context, layer, !root);
  drawViewContent(context, view);
  renderSublayers(context, layer, depth);
  // A copy: drawing code may not change the tree, but a copy keeps the walk safe if it does.
  std::vector<ViewPtr> subviews = view.subviews();
  for (const auto& subview : subviews) renderTree(context, *subview, false, depth + 1);
  closeLayerBox(context, layer, group);
}

}  // namespace

void renderView(View& view, gfx::Context& context) { renderTree(context, view, true, 0); }

gfx::ImagePtr snapshotView(View& view, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = Screen::mainScreen()->scale();
  gfx::BitmapContext context(view.bounds().size, scale, false);
  if (context.bitmap().empty()) return nullptr;
  renderView(view, context);
  if (dynamic_cast<Window*>(&view) && isKeyboardVisible()) {
    // The keyboard, over everything in the window, as a plain panel of its height.
    const gfx::Rect keyboard = keyboardFrameOnScreen();
    context.setFillColor(gfx::Color::rgba(0.82, 0.84, 0.86));
    context.fillRect(keyboard);
    context.setFillColor(gfx::Color::white(0.7));
    context.fillRect(gfx::Rect(keyboard.minX(), keyboard.minY(), keyboard.width(), 0.5));
  }
  return context.takeImage();
}

bool writeSnapshotPNG(View& view, const std::string& path, double scale) {
  auto image = snapshotView(view, scale);
  return image && gfx::writePNG(*image, path);
}

}  // namespace ui

/*
 * Records drawing calls instead of drawing them. Each call becomes a DrawCommand that holds a copy
 * of the current graphics state and fill colour, the kind's own fields, and a rectangle in user
 * space. Description gives one line a command. Transparency layers record a marker, then save
 * state and remember the save depth. When the layer ends, every save made inside it is unwound,
 * together with the layer's own.
 */
#include "platform/graphics/recording_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

namespace {

// The word each description line starts with; "?" only for a value outside the enum.
const char* kindName(DrawCommand::Kind kind) {
  switch (kind) {
    case DrawCommand::Kind::Fill: return "fill";
    case DrawCommand::Kind::Stroke: return "stroke";
    case DrawCommand::Kind::Clip: return "clip";
    case DrawCommand::Kind::ClipMask: return "clip mask";
    case DrawCommand::Kind::LinearGradient: return "gradient";
    case DrawCommand::Kind::RadialGradient: return "radial gradient";
    case DrawCommand::Kind::Image: return "image";
    case DrawCommand::Kind::Glyphs: return "text";
    case DrawCommand::Kind::BeginLayer: return "begin layer";
    case DrawCommand::Kind::EndLayer: return "end layer";
  }
  return "?";
}

}  // namespace

std::string DrawCommand::description() const {
  std::string out = kindName(kind);
  // Layer markers carry no rectangle, colour or state details.
  if (kind == Kind::BeginLayer || kind == Kind::EndLayer) return out;
  out += " " + toString(deviceRect());
  switch (kind) {
    case Kind::Fill:
    case Kind::Stroke:
    case Kind::Glyphs: out += " " + color.description(); break;
    // A null image shows as "nil", and an image without a name shows as "image".
    case Kind::Image: out += " " + (image ? (image->name().empty() ? std::string("image") : image->name()) : "nil"); break;
    default: break;
  }
  if (kind == Kind::Glyphs) out += " \"" + text + "\"";
  // Alpha is shown only below 1, printed with %g, e.g. " alpha 0.5".
  if (state.alpha < 1) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " alpha %g", state.alpha);
    out += buffer;
  }
  // Shadows are left out for clips, which draw nothing to cast one.
  if (state.shadow.casts() && kind != Kind::Clip && kind != Kind::ClipMask) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " shadow (%g, %g) blur %g ", state.shadow.offset.width,
                  state.shadow.offset.height, state.shadow.blur);
    out += buffer + state.shadow.color.description();
  }
  return out;
}

RecordingContext::RecordingContext(double scale) {
  // A non-finite, zero or negative scale falls back to 1. Example: 2 gives a starting transform of
  // scale (2, 2).
  double s = std::isfinite(scale) && scale > 0 ? scale : 1;
  setCTM(AffineTransform::makeScale(s, s));
}

DrawCommand RecordingContext::record(DrawCommand::Kind kind) const {
  // Every command starts from the current state and the fill colour; recordPath swaps in the
  // stroke colour for strokes.
  DrawCommand c;
  c.kind = kind;
  c.state = gstate();
  c.color = fillColor();
  return c;
}

std::vector<DrawCommand> RecordingContext::commandsOfKind(DrawCommand::Kind kind) const {
  std::vector<DrawCommand> out;
  for (const auto& c : commands_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

std::string RecordingContext::description() const {
  std::string out;
  for (const auto& c : commands_) out += c.description() + "\n";
  return out;
}

void RecordingContext::recordPath(DrawCommand::Kind kind, const Path& path, FillRule rule) {
  DrawCommand c = record(kind);
  if (kind == DrawCommand::Kind::Stroke) c.color = strokeColor();
  c.rule = rule;
  c.path = path;
  // The box of the path's points and control points: it takes no account of the line width of a
  // stroke.
  c.rect = path.boundingBox();
  commands_.push_back(std::move(c));
}

void RecordingContext::fillPath(const Path& path, FillRule rule) { recordPath(DrawCommand::Kind::Fill, path, rule); }

void RecordingContext::strokePath(const Path& path) {
  recordPath(DrawCommand::Kind::Stroke, path, FillRule::NonZero);
}

void RecordingContext::clipToPath(const Path& path, FillRule rule) { recordPath(DrawCommand::Kind::Clip, path, rule); }

void RecordingContext::clipToMask(const Rect& rect, const ImagePtr& mask) {
  DrawCommand c = record(DrawCommand::Kind::ClipMask);
  c.rect = rect;
  c.image = mask;
  commands_.push_back(std::move(c));
}

void RecordingContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                          Point endCenter, double endRadius, unsigned) {
  DrawCommand c = record(DrawCommand::Kind::RadialGradient);
  c.gradient = gradient;
  c.start = startCenter;
  c.end = endCenter;
  c.startRadius = startRadius;
  c.endRadius = endRadius;
  // The options argument is not recorded.
  double r = std::max(std::abs(startRadius), std::abs(endRadius));
  // The rectangle spans both centres and is grown by the larger radius. Example: centres (0,0) and
  // (10,0), radii 5 and 2: grown by 5.
  c.rect = Rect(startCenter, Size{}).unionWith(Rect(endCenter, Size{})).insetBy(-r, -r);
  commands_.push_back(std::move(c));
}

void RecordingContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned) {
  DrawCommand c = record(DrawCommand::Kind::LinearGradient);
  c.gradient = gradient;
  c.start = start;
  c.end = end;
  c.rect = Rect(start, Size{}).unionWith(Rect(end, Size{}));
  commands_.push_back(std::move(c));
}

void RecordingContext::drawImage(const ImagePtr& image, const Rect& dest, const Rect& source) {
  DrawCommand c = record(DrawCommand::Kind::Image);
  c.image = image;
  c.rect = dest;
  c.source = source;
  commands_.push_back(std::move(c));
}

void RecordingContext::drawGlyphs(const GlyphRun& run) {
  DrawCommand c = record(DrawCommand::Kind::Glyphs);
  c.text = run.text;
  c.glyphs = run.glyphs;
  Rect bounds = run.bounds();
  // A null glyph box is stored as a default Rect.
  c.rect = bounds.isNull() ? Rect() : bounds;
  commands_.push_back(std::move(c));
}

void RecordingContext::beginTransparencyLayer() {
  // The marker is recorded before the save, so it carries the state from outside the layer.
  commands_.push_back(record(DrawCommand::Kind::BeginLayer));
  saveGState();
  layerDepths_.push_back(savedStateCount());
  enterLayerState();
}

void RecordingContext::endTransparencyLayer() {
  // An end without an open layer is ignored and records nothing.
  if (layerDepths_.empty()) return;
  size_t depth = layerDepths_.back();
  layerDepths_.pop_back();
  while (savedStateCount() > depth) restoreGState();
  restoreGState();
  // Recorded after the restores, so it carries the state from outside the layer.
  commands_.push_back(record(DrawCommand::Kind::EndLayer));
}

}  // namespace gfx

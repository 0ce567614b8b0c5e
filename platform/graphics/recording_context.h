// gfx::RecordingContext: a context that draws nothing and keeps, in order, what it was asked to
// draw, with the state each call saw, so tests can assert what a view or a drawing routine drew.
//
// Ownership: the caller owns it. Threads: one at a time. Failure: none; every call is recorded
// (calls with nothing to draw too, so that tests see them).
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/context.h"

namespace gfx {

struct DrawCommand {
  enum class Kind { Fill, Stroke, Clip, ClipMask, LinearGradient, RadialGradient, Image, Glyphs, BeginLayer, EndLayer };
  Kind kind = Kind::Fill;
  // The state the call saw (the colour below is the one that applies to the kind).
  GState state;
  // Fill and glyphs: the fill colour; stroke: the stroke colour.
  Color color;
  FillRule rule = FillRule::NonZero;
  Path path;           // fill, stroke and clip
  Rect rect;           // user-space bounds: of the path, the image's or mask's rectangle, the glyph boxes
  Rect source;         // image: the part of the image drawn
  ImagePtr image;      // image, and the mask of a mask clip
  std::string text;    // glyphs
  std::vector<PlacedGlyph> glyphs;
  Gradient gradient;   // gradients
  Point start, end;    // gradients: the ends or the centres
  double startRadius = 0, endRadius = 0;  // radial gradient
  // rect through the transform: where on the device it lands.
  Rect deviceRect() const { return state.ctm.apply(rect); }
  // One line: the kind, the device rectangle, and the colour, image name or text.
  std::string description() const;
};

class RecordingContext : public Context {
 public:
  // scale: the starting transform, as a bitmap context of that scale has.
  explicit RecordingContext(double scale = 1);

  const std::vector<DrawCommand>& commands() const { return commands_; }
  // The commands of one kind, in order.
  std::vector<DrawCommand> commandsOfKind(DrawCommand::Kind kind) const;
  // Each command's description, one a line.
  std::string description() const;
  void clear() { commands_.clear(); }

  void fillPath(const Path& path, FillRule rule = FillRule::NonZero) override;
  void strokePath(const Path& path) override;
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero) override;
  void clipToMask(const Rect& rect, const ImagePtr& mask) override;
  void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) override;
  void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                          double endRadius, unsigned options) override;
  void drawImage(const ImagePtr& image, const Rect& dest, const Rect& source) override;
  using Context::drawImage;
  void drawGlyphs(const GlyphRun& run) override;
  void beginTransparencyLayer() override;
  void endTransparencyLayer() override;

 private:
  DrawCommand record(DrawCommand::Kind kind) const;
  void recordPath(DrawCommand::Kind kind, const Path& path, FillRule rule);
  std::vector<DrawCommand> commands_;
  std::vector<size_t> layerDepths_;
};

}  // namespace gfx

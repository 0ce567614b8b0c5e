// gfx::Context: what drawing code draws on: paths filled, stroked and used as clips, image masks
// as clips, linear and radial gradients, images scaled and cropped (stretchable images keep their
// caps), text as glyphs, transparency layers, and a stack of graphics states (transform, colours,
// line width, caps and joins, alpha, shadow). Both kinds of context share that one state: only
// the clip and the layers are their own.
// Coordinates are points with y growing downwards; the transform (CTM) maps them to the
// device. Two kinds exist: BitmapContext paints pixels, RecordingContext keeps a list of what
// was drawn for tests to read.
//
// The current context of a thread (what a view's drawRect draws into) is kept by
// pushContext/popContext. Ownership: the caller owns a context; the current-context stack
// does not. Threads: a context is used by one thread at a time. Failure: drawing with nothing
// to draw (an empty path, a null image, a non-finite number) does nothing; restoring more states
// than were saved, or ending a layer that was not begun, is ignored.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace gfx {

enum class FillRule { NonZero, EvenOdd };

struct GradientStop {
  double location = 0;  // 0..1 along the gradient
  Color color;
};

// Colours between stops are blended component by component; before the first stop and after the
// last the end colours hold.
struct Gradient {
  std::vector<GradientStop> stops;
  static Gradient between(const Color& start, const Color& end) { return {{{0, start}, {1, end}}}; }
  // The colour at location t, as straight RGBA.
  Color::RGBA colorAt(double t) const;
};

enum GradientDrawingOptions : unsigned {
  kGradientDrawsBeforeStartLocation = 1 << 0,
  kGradientDrawsAfterEndLocation = 1 << 1,
};

enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

// A shadow cast by everything drawn while it is set: offset (points, not moved by the
// transform), blur (points) and colour; a clear colour casts none.
struct Shadow {
  Size offset;
  double blur = 0;
  Color color = Color::clearColor();
  bool casts() const { return color.alpha() > 0; }
};

// One character as the text system placed it: its layout box (the pen position, as wide as its
// advance, from the line's ascent to its descent) and the baseline it stands on.
struct PlacedGlyph {
  char32_t character = 0;
  Rect box;
  double baseline = 0;
};

// Text as the text system laid it out: the text, its font size, and one placed glyph for each
// character that shows (spaces and line breaks have none). Drawn in the fill colour: a bitmap
// context draws the real glyphs of the packaged font (glyph_font.h) fitted to their boxes.
struct GlyphRun {
  std::string text;
  double fontSize = 0;
  std::vector<PlacedGlyph> glyphs;
  // The union of the boxes (null without glyphs).
  Rect bounds() const;
};

// The graphics state that save and restore keep, shared by every kind of context.
struct GState {
  AffineTransform ctm;
  Color fillColor = Color::blackColor();
  Color strokeColor = Color::blackColor();
  double lineWidth = 1;
  LineCap lineCap = LineCap::Butt;
  LineJoin lineJoin = LineJoin::Miter;
  double alpha = 1;
  Shadow shadow;
};

class Context {
 public:
  Context() = default;
  virtual ~Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // --- Graphics state
  void saveGState();
  void restoreGState();
  size_t savedStateCount() const { return stack_.size(); }
  const GState& gstate() const { return state_; }
  const AffineTransform& ctm() const { return state_.ctm; }
  // transform applies before the current one (as the platform's concatenation does).
  void concatCTM(const AffineTransform& transform);
  void translateCTM(double tx, double ty) { concatCTM(AffineTransform::makeTranslation(tx, ty)); }
  void scaleCTM(double sx, double sy) { concatCTM(AffineTransform::makeScale(sx, sy)); }
  void rotateCTM(double angle) { concatCTM(AffineTransform::makeRotation(angle)); }
  const Color& fillColor() const { return state_.fillColor; }
  void setFillColor(const Color& c) { state_.fillColor = c; }
  const Color& strokeColor() const { return state_.strokeColor; }
  void setStrokeColor(const Color& c) { state_.strokeColor = c; }
  double lineWidth() const { return state_.lineWidth; }
  // Negative or non-finite widths are ignored.
  void setLineWidth(double w);
  LineCap lineCap() const { return state_.lineCap; }
  void setLineCap(LineCap cap) { state_.lineCap = cap; }
  LineJoin lineJoin() const { return state_.lineJoin; }
  void setLineJoin(LineJoin join) { state_.lineJoin = join; }
  double alpha() const { return state_.alpha; }
  // Clamped to 0..1; non-finite values are ignored.
  void setAlpha(double a);
  const Shadow& shadow() const { return state_.shadow; }
  // Non-finite offsets or blurs clear the shadow; a negative blur is 0.
  void setShadow(Size offset, double blur, const Color& color);
  void setShadow(Size offset, double blur);  // the platform's default: black at a third

  // --- Drawing
  virtual void fillPath(const Path& path, FillRule rule = FillRule::NonZero) = 0;
  // Ends and joins as the state says (mitres bevelled past a miter length of ten widths).
  virtual void strokePath(const Path& path) = 0;
  // Narrows the clip to the inside of path; saved and restored with the state.
  virtual void clipToPath(const Path& path, FillRule rule = FillRule::NonZero) = 0;
  // Narrows the clip by an image's alpha stretched over rect (a picture without pixels clips
  // everything away); saved and restored with the state.
  virtual void clipToMask(const Rect& rect, const ImagePtr& mask) = 0;
  // Fills the clip with the gradient from start to end (points in user space).
  virtual void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) = 0;
  // Fills the clip with the gradient between two circles: location 0 on the start circle, 1 on
  // the end circle, the circles between blended (the later one drawn over the earlier).
  virtual void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                                  double endRadius, unsigned options) = 0;
  // The part `source` of image (in the image's points) drawn scaled into dest. A stretchable
  // image keeps its caps unscaled and stretches its middle.
  virtual void drawImage(const ImagePtr& image, const Rect& dest, const Rect& source) = 0;
  void drawImage(const ImagePtr& image, const Rect& dest);
  virtual void drawGlyphs(const GlyphRun& run) = 0;
  // What is drawn until the matching end is composited as one picture, with the alpha current
  // at the beginning (and the clip current then). Begin saves the state, end restores it.
  virtual void beginTransparencyLayer() = 0;
  virtual void endTransparencyLayer() = 0;

  // --- Shorthands
  void fillRect(const Rect& r) { fillPath(Path::rect(r)); }
  void strokeRect(const Rect& r) { strokePath(Path::rect(r)); }
  void clipToRect(const Rect& r) { clipToPath(Path::rect(r)); }
  void fillEllipseInRect(const Rect& r) { fillPath(Path::ellipseInRect(r)); }

 protected:
  // Subclasses keep their own parts of the state (clips, layers) beside these.
  virtual void didSaveGState() {}
  virtual void didRestoreGState() {}
  void setCTM(const AffineTransform& t) { state_.ctm = t; }
  // What drawing inside a transparency layer starts with: full alpha and no shadow (the layer's
  // own alpha and shadow apply when it ends).
  void enterLayerState();

 private:
  GState state_;
  std::vector<GState> stack_;
};

// The current context of this thread (nullptr when none): what drawRect draws into.
Context* currentContext();
void pushContext(Context* context);
void popContext();

// Makes context current for its lifetime.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(Context* context) { pushContext(context); }
  ~ScopedCurrentContext() { popContext(); }
  ScopedCurrentContext(const ScopedCurrentContext&) = delete;
  ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;
};

}  // namespace gfx

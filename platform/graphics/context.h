// gfx::Context: what drawing code draws on: paths filled, stroked and used as clips, linear
// gradients, images scaled and cropped (stretchable images keep their caps), text as glyph boxes,
// transparency layers, and a stack of graphics states (transform, colours, line width, alpha).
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

// Text as the text system laid it out: the text, and one box for each character that shows
// (spaces and line breaks have none). Drawn as filled boxes in the fill colour.
struct GlyphRun {
  std::string text;
  std::vector<Rect> boxes;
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
  double alpha() const { return state_.alpha; }
  // Clamped to 0..1; non-finite values are ignored.
  void setAlpha(double a);

  // --- Drawing
  virtual void fillPath(const Path& path, FillRule rule = FillRule::NonZero) = 0;
  // Butt ends, mitred joins (bevelled past a miter length of ten widths).
  virtual void strokePath(const Path& path) = 0;
  // Narrows the clip to the inside of path; saved and restored with the state.
  virtual void clipToPath(const Path& path, FillRule rule = FillRule::NonZero) = 0;
  // Fills the clip with the gradient from start to end (points in user space).
  virtual void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) = 0;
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

 private:
  struct State {
    AffineTransform ctm;
    Color fillColor = Color::blackColor();
    Color strokeColor = Color::blackColor();
    double lineWidth = 1;
    double alpha = 1;
  };
  State state_;
  std::vector<State> stack_;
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

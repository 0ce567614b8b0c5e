// ui::View: a rectangle on screen and the base of every view: geometry (frame, bounds, center,
// transform), visibility (alpha, hidden), tag, background, clipping, user interaction,
// autoresizing, accessibility, an ordered list of subviews, layout and display passes, point
// conversion and hit testing, and the block animations of views.
//
// Headless: nothing is drawn; the state is kept for tests and outlines (ui::describe). Geometry,
// alpha, hidden, transform and background live in the view's layer. Layout and display passes
// run on the main run loop after setNeedsLayout/setNeedsDisplay (or at once with layoutIfNeeded,
// displayIfNeeded or View::flushPendingPasses).
//
// Ownership: held by shared_ptr; a view owns its subviews and its layer; the superview and the
// controller whose root it is are weak back references. Threads: main thread only. Failure:
// adding a view to itself or to one of its own subviews is ignored; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/affine_transform.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/layer.h"
#include "platform/ui/responder.h"

namespace ui {

class View;
class Window;
class ViewController;
class GestureRecognizer;
using ViewPtr = std::shared_ptr<View>;

// The platform's autoresizing mask values.
enum AutoresizingMask : unsigned {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

// The platform's content modes, by value.
enum class ContentMode {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// Whether a view's tint shows dimmed (while an alert or action sheet is up): automatic follows
// the superview.
enum class TintAdjustmentMode { Automatic = 0, Normal = 1, Dimmed = 2 };

// Options of block animations (the platform's values).
enum AnimationOptions : unsigned {
  UIViewAnimationOptionLayoutSubviews = 1 << 0,
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
  UIViewAnimationOptionRepeat = 1 << 3,
  UIViewAnimationOptionAutoreverse = 1 << 4,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseIn = 1 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
};

class View : public Responder {
  NS_DECLARE_CLASS(View)
 public:
  using Block = std::function<void()>;
  using Completion = std::function<void(bool finished)>;

  View();
  explicit View(const gfx::Rect& frame);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- Geometry (in the superview's coordinates for frame and center, the view's own for bounds)
  gfx::Rect frame() const { return layer_->frame(); }
  void setFrame(const gfx::Rect& frame);
  gfx::Rect bounds() const { return layer_->bounds(); }
  void setBounds(const gfx::Rect& bounds);
  gfx::Point center() const { return layer_->position(); }
  void setCenter(gfx::Point center);
  gfx::AffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(const gfx::AffineTransform& transform);

  // --- Appearance
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  const std::optional<gfx::Color>& backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<gfx::Color> color);
  bool isOpaque() const { return layer_->isOpaque(); }
  void setOpaque(bool opaque) { layer_->setOpaque(opaque); }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  // nullopt inherits the superview's (blue at the top). Dimmed, it is the grey of the same
  // lightness.
  std::optional<gfx::Color> tintColor() const;
  void setTintColor(std::optional<gfx::Color> color);
  // Whether a tint was set on this view itself (not inherited).
  bool hasOwnTintColor() const { return tintColor_.has_value(); }
  TintAdjustmentMode tintAdjustmentMode() const { return tintAdjustmentMode_; }
  void setTintAdjustmentMode(TintAdjustmentMode mode);
  // The mode in force: its own, else the nearest ancestor's that is not automatic, else normal.
  TintAdjustmentMode effectiveTintAdjustmentMode() const;
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

  // --- Hierarchy
  ViewPtr superview() const { return superview_.lock(); }
  const std::vector<ViewPtr>& subviews() const { return subviews_; }
  // The window at the root of this view's tree, or nullptr.
  std::shared_ptr<Window> window() const;
  // On top of the others. A view already elsewhere leaves its old superview first.
  void addSubview(const ViewPtr& view);
  // index past the end appends.
  void insertSubviewAtIndex(const ViewPtr& view, size_t index);
  // Appends when sibling is not a subview.
  void insertSubviewBelowSubview(const ViewPtr& view, const ViewPtr& sibling);
  void insertSubviewAboveSubview(const ViewPtr& view, const ViewPtr& sibling);
  void bringSubviewToFront(const ViewPtr& view);
  void sendSubviewToBack(const ViewPtr& view);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;
  // This view when its tag matches, else the first match depth first through the subviews.
  ViewPtr viewWithTag(int64_t tag);

  virtual void didAddSubview(View& /*subview*/) {}
  virtual void willRemoveSubview(View& /*subview*/) {}
  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}

  // --- Layout and display
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view when marked, then its subviews, top down.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  virtual gfx::Size sizeThatFits(gfx::Size /*size*/) const { return bounds().size; }
  // Resizes to sizeThatFits(the current size), keeping the origin.
  void sizeToFit();
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded();
  // Draws the view's content in rect (its bounds) into gfx::currentContext(): a snapshot's
  // (ui/snapshot.h) sets one; the display pass has none. Plain views draw nothing.
  virtual void drawRect(const gfx::Rect& /*rect*/) {}
  // Runs the pending layout and display passes now.
  static void flushPendingPasses();

  // --- Coordinates and hit testing (a null view means the window's coordinates)
  gfx::Point convertPointToView(gfx::Point point, const View* view) const;
  gfx::Point convertPointFromView(gfx::Point point, const View* view) const;
  gfx::Rect convertRectToView(const gfx::Rect& rect, const View* view) const;
  gfx::Rect convertRectFromView(const gfx::Rect& rect, const View* view) const;
  // point in this view's coordinates. Nothing when hidden, not interactive or nearly
  // transparent (alpha below 0.01); else the front-most subview that takes it, else this view
  // when the point is inside.
  virtual ViewPtr hitTest(gfx::Point point);
  virtual bool pointInside(gfx::Point point) const;

  // --- Gesture recognizers (gesture_recognizer.cpp): held by the view, in the order added; a
  // recognizer added to another view leaves its old one.
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

  // --- Responder chain: the controller whose root view this is, else the superview.
  std::shared_ptr<Responder> nextResponder() const override;
  // The controller whose root view this is, or nullptr.
  std::shared_ptr<ViewController> viewController() const;

  // --- Outline: the text describe() prints for this view ("" for none).
  virtual std::string outlineText() const { return {}; }

  // --- What the screen would show at time t, animations included (see Layer).
  AnimationValue presentationValue(const std::string& keyPath, double t) const {
    return layer_->presentationValue(keyPath, t);
  }

  // --- Block animations (view_animation.cpp). The changes made in animations are applied at
  // once; the layer records an animation per changed property (key = its key path), and
  // completion runs when the clock reaches the end, finished = false when a later change of
  // the same property took over. With nothing animated, completion runs on the next pass of
  // the main loop with finished = true.
  static void animateWithDuration(double duration, const Block& animations);
  static void animateWithDuration(double duration, const Block& animations, Completion completion);
  static void animateWithDuration(double duration, double delay, unsigned options, const Block& animations,
                                  Completion completion);
  // Spring: damping ratio and initial velocity (in whole changes per second).
  static void animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                  unsigned options, const Block& animations, Completion completion);
  // Key frames: inside animations, addKeyframeWithRelativeStartTime gives each step its share
  // of the duration (start and length as fractions).
  static void animateKeyframesWithDuration(double duration, double delay, unsigned options, const Block& animations,
                                           Completion completion);
  static void addKeyframeWithRelativeStartTime(double start, double relativeDuration, const Block& animations);
  // The older form of a block: beginAnimations opens a block with a name and a context, the
  // setters shape the innermost open block, and commitAnimations plays the changes made since as
  // one animation call. The stop handler hears the name, whether every animation finished, and
  // the context. A block lasts kDefaultNamedAnimationDuration unless told otherwise. Animations
  // it makes carry its name (Animation::name()). The setters and commit outside a block do
  // nothing.
  using AnimationStopHandler = std::function<void(const std::string& animationID, bool finished, void* context)>;
  static constexpr double kDefaultNamedAnimationDuration = 0.2;
  static void beginAnimations(const std::string& animationID, void* context);
  static void setAnimationDuration(double duration);
  static void setAnimationDidStopHandler(AnimationStopHandler handler);
  static void commitAnimations();
  // Changes made in actions are not animated, even inside an animation block.
  static void performWithoutAnimation(const Block& actions);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  // Whether the system offers spring animations (system version 7 and later).
  static bool supportsSpringAnimations();

 private:
  friend class ViewController;
  void attachSubview(const ViewPtr& view, size_t index);
  void detachFromSuperview(bool notify);
  void propagateWindowChange(Window* oldWindow, Window* newWindow, bool after);
  void resizeSubviews(gfx::Size oldSize);
  void autoresize(gfx::Size oldSuperSize, gfx::Size newSuperSize);
  // The transform from this view's coordinates to its superview's.
  gfx::Point toSuperview(gfx::Point p) const;
  gfx::Point fromSuperview(gfx::Point p) const;
  // Records an animatable change made inside an animation block.
  void animatableChange(const char* keyPath, AnimationValue from, AnimationValue to);

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<ViewPtr> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::weak_ptr<ViewController> viewController_;
  int64_t tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  unsigned autoresizingMask_ = UIViewAutoresizingNone;
  bool autoresizesSubviews_ = true;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<gfx::Color> tintColor_;
  TintAdjustmentMode tintAdjustmentMode_ = TintAdjustmentMode::Automatic;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  bool needsLayout_ = false;
  bool needsDisplay_ = false;
  bool inLayout_ = false;
  bool layoutQueued_ = false;
  bool displayQueued_ = false;
};

}  // namespace ui

// PGProgressHUD: the overlay behind every loading indicator and toast. It covers its host view
// and draws a translucent rounded box in the middle holding an indicator (spinner, round or bar
// progress, a custom view, or none), a one-line label and a multi-line details label. It fades or
// zooms in and out, can wait before showing (grace time, honoured only while a task runs), stays
// up for a minimum time, hides itself after a delay, runs a task off the main thread while shown,
// and reports hiding through a completion block and its delegate.
//
// Made only through the static makers (initWithFrame, initWithView, initWithWindow,
// showHUDAddedTo), which return it held by shared_ptr; its host view owns it once added. Timers,
// the delayed hide and a running task keep it alive until they are done.
// Threads: main thread only, except the properties that redraw or relay it out (mode,
// customView, labelText, labelFont, detailsLabelText, detailsLabelFont, progress): those may be
// set from any thread, and a change made off the main thread reaches the views later on it.
// Failure: nothing fails. With a null host view the searches find nothing and showHUDAddedTo
// gives a HUD that is shown nowhere.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/observable.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

class PGProgressHUD;

// Told when a HUD has finished hiding.
class PGProgressHUDDelegate {
 public:
  virtual ~PGProgressHUDDelegate() = default;
  virtual void hudWasHidden(PGProgressHUD& /*hud*/) {}
};

// The indicator kinds (`mode`).
enum PGProgressHUDMode : int {
  PGProgressHUDModeIndeterminate = 0,             // large white spinner
  PGProgressHUDModeDeterminate = 1,               // round pie
  PGProgressHUDModeDeterminateHorizontalBar = 2,  // bar
  PGProgressHUDModeAnnularDeterminate = 3,        // round ring
  PGProgressHUDModeCustomView = 4,                // customView
  PGProgressHUDModeText = 5,                      // none: toasts
};

// How it comes and goes (`animationType`).
enum PGProgressHUDAnimation : int {
  PGProgressHUDAnimationFade = 0,
  PGProgressHUDAnimationZoom = 1,    // shows shrinking from 1.5x, hides shrinking to 0.5x
  PGProgressHUDAnimationZoomIn = 2,  // shows growing from 0.5x, hides growing to 1.5x
};

class PGProgressHUD : public ui::View {
  NS_DECLARE_CLASS(PGProgressHUD)

 protected:
  // Lets only this class and its subclasses construct; make one with the static makers.
  struct Token {};

 public:
  using CompletionBlock = std::function<void()>;
  using ExecutionBlock = std::function<void()>;

  static constexpr double kPadding = 4;
  static constexpr double kAnimationDuration = 0.3;

  // --- Making one
  static std::shared_ptr<PGProgressHUD> initWithFrame(const gfx::Rect& frame);
  // Covers view's bounds (a zero frame for a null view).
  static std::shared_ptr<PGProgressHUD> initWithView(const ui::ViewPtr& view);
  static std::shared_ptr<PGProgressHUD> initWithWindow(const std::shared_ptr<ui::Window>& window);

  // --- Class helpers. A search matches cls and its subclasses (by default every HUD).
  // A new HUD over view, added as its topmost subview and shown.
  static std::shared_ptr<PGProgressHUD> showHUDAddedTo(const ui::ViewPtr& view, bool animated);
  // Hides, with removal, the last-added HUD directly inside view; whether there was one.
  static bool hideHUDForView(const ui::ViewPtr& view, bool animated, const ns::Class& cls = staticClass());
  // Hides, with removal, every HUD directly inside view; how many.
  static size_t hideAllHUDsForView(const ui::ViewPtr& view, bool animated, const ns::Class& cls = staticClass());
  // The last-added HUD directly inside view, or nullptr.
  static std::shared_ptr<PGProgressHUD> HUDForView(const ui::ViewPtr& view, const ns::Class& cls = staticClass());
  // Every HUD directly inside view, in subview order.
  static std::vector<std::shared_ptr<PGProgressHUD>> allHUDsForView(const ui::ViewPtr& view,
                                                                     const ns::Class& cls = staticClass());

  // --- Showing and hiding
  void show(bool animated);
  virtual void hide(bool animated);
  // hide:afterDelay: a later explicit hide does not cancel it, so it may finish the HUD again.
  void hide(bool animated, double delay);

  // --- Tasks: the HUD shows while the work runs and hides when it is done.
  // Calls the target's named method (ns::Class::addMethod) with object on a new thread.
  void showWhileExecuting(const std::string& method, std::shared_ptr<ns::Object> target, ns::Value object,
                          bool animated);
  // Runs block on queue (the default-priority global queue when not given); completion, when
  // given, becomes the completion block.
  void showAnimated(bool animated, ExecutionBlock block);
  void showAnimated(bool animated, ExecutionBlock block, CompletionBlock completion);
  void showAnimated(bool animated, ExecutionBlock block, std::shared_ptr<ns::dispatch::Queue> queue);
  void showAnimated(bool animated, ExecutionBlock block, std::shared_ptr<ns::dispatch::Queue> queue,
                    CompletionBlock completion);

  // --- Properties that update the views (any thread)
  int mode() const { return mode_.get(); }
  void setMode(int mode) { mode_.set(mode); }
  ui::ViewPtr customView() const { return customView_.get(); }
  void setCustomView(ui::ViewPtr view) { customView_.set(std::move(view)); }
  std::string labelText() const { return labelText_.get(); }
  void setLabelText(std::string text) { labelText_.set(std::move(text)); }
  std::string detailsLabelText() const { return detailsLabelText_.get(); }
  void setDetailsLabelText(std::string text) { detailsLabelText_.set(std::move(text)); }
  ui::Font labelFont() const { return labelFont_.get(); }
  void setLabelFont(const ui::Font& font) { labelFont_.set(font); }
  ui::Font detailsLabelFont() const { return detailsLabelFont_.get(); }
  void setDetailsLabelFont(const ui::Font& font) { detailsLabelFont_.set(font); }
  double progress() const { return progress_.get(); }
  void setProgress(double progress) { progress_.set(progress); }

  // --- Properties read at the next layout, drawing, show or hide (main thread)
  int animationType() const { return animationType_; }
  void setAnimationType(int type) { animationType_ = type; }
  std::shared_ptr<PGProgressHUDDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PGProgressHUDDelegate>& delegate) { delegate_ = delegate; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity) { opacity_ = opacity; }
  // The box's fill; when set, opacity is ignored.
  const std::optional<gfx::Color>& color() const { return color_; }
  void setColor(std::optional<gfx::Color> color) { color_ = std::move(color); }
  double xOffset() const { return xOffset_; }
  void setXOffset(double x) { xOffset_ = x; }
  double yOffset() const { return yOffset_; }
  void setYOffset(double y) { yOffset_ = y; }
  double margin() const { return margin_; }
  void setMargin(double margin) { margin_ = margin; }
  bool dimBackground() const { return dimBackground_; }
  void setDimBackground(bool dim) { dimBackground_ = dim; }
  double graceTime() const { return graceTime_; }
  void setGraceTime(double seconds) { graceTime_ = seconds; }
  double minShowTime() const { return minShowTime_; }
  void setMinShowTime(double seconds) { minShowTime_ = seconds; }
  bool taskInProgress() const { return taskInProgress_; }
  void setTaskInProgress(bool running) { taskInProgress_ = running; }
  bool removeFromSuperViewOnHide() const { return removeFromSuperViewOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeFromSuperViewOnHide_ = remove; }
  gfx::Size minSize() const { return minSize_; }
  void setMinSize(gfx::Size size) { minSize_ = size; }
  bool isSquare() const { return square_; }
  void setSquare(bool square) { square_ = square; }
  // Runs once after the next hide, then is cleared.
  const CompletionBlock& completionBlock() const { return completionBlock_; }
  void setCompletionBlock(CompletionBlock block) { completionBlock_ = std::move(block); }

  // --- State
  const std::shared_ptr<ns::Timer>& graceTimer() const { return graceTimer_; }
  const std::shared_ptr<ns::Timer>& minShowTimer() const { return minShowTimer_; }
  // When the last show began; nullopt while hidden.
  const std::optional<ns::Date>& showStarted() const { return showStarted_; }
  const ui::ViewPtr& indicator() const { return indicator_; }
  // The box size the last layout computed.
  gfx::Size size() const { return size_; }
  bool isFinished() const { return isFinished_; }
  const gfx::AffineTransform& rotationTransform() const { return rotationTransform_; }
  const std::shared_ptr<ui::Label>& label() const { return label_; }
  const std::shared_ptr<ui::Label>& detailsLabel() const { return detailsLabel_; }

  // --- View
  void layoutSubviews() override;
  void drawRect(const gfx::Rect& rect) override;
  void didMoveToSuperview() override;
  std::string outlineText() const override;

  PGProgressHUD(Token, const gfx::Rect& frame);
  ~PGProgressHUD() override;

 protected:
  // Constructs T and builds its subviews (which need it held by shared_ptr).
  template <class T>
  static std::shared_ptr<T> make(const gfx::Rect& frame) {
    auto hud = std::make_shared<T>(Token{}, frame);
    hud->setupViews();
    return hud;
  }
  static gfx::Rect frameCovering(const ui::ViewPtr& view) { return view ? view->bounds() : gfx::Rect(); }
  // Adds hud on top of view and shows it.
  static void addAndShow(const std::shared_ptr<PGProgressHUD>& hud, const ui::ViewPtr& view, bool animated);

 private:
  std::shared_ptr<PGProgressHUD> self();
  void setupViews();
  void updateIndicators();
  // A change of an observed property; off the main thread it is handed to the main thread.
  void propertyChanged(const char* keyPath);
  void updateUIForKeyPath(const std::string& keyPath);
  void handleGraceTimer();
  void handleMinShowTimer();
  void showUsingAnimation(bool animated);
  void hideUsingAnimation(bool animated);
  void done();
  void cleanUp();
  void deviceOrientationDidChange();
  void setTransformForCurrentOrientation(bool animated);
  void drawDimBackground(gfx::Context& context, const gfx::Rect& bounds) const;

  ns::Observable<int> mode_{PGProgressHUDModeIndeterminate};
  ns::Observable<ui::ViewPtr> customView_;
  ns::Observable<std::string> labelText_;
  ns::Observable<std::string> detailsLabelText_;
  ns::Observable<ui::Font> labelFont_{ui::Font::boldSystemFontOfSize(16)};
  ns::Observable<ui::Font> detailsLabelFont_{ui::Font::boldSystemFontOfSize(12)};
  ns::Observable<double> progress_{0.0};

  int animationType_ = PGProgressHUDAnimationFade;
  std::weak_ptr<PGProgressHUDDelegate> delegate_;
  double opacity_ = 0.8;
  std::optional<gfx::Color> color_;
  double xOffset_ = 0;
  double yOffset_ = 0;
  double margin_ = 20;
  bool dimBackground_ = false;
  double graceTime_ = 0;
  double minShowTime_ = 0;
  bool taskInProgress_ = false;
  bool removeFromSuperViewOnHide_ = false;
  gfx::Size minSize_;
  bool square_ = false;
  CompletionBlock completionBlock_;

  std::shared_ptr<ns::Timer> graceTimer_;
  std::shared_ptr<ns::Timer> minShowTimer_;
  std::optional<ns::Date> showStarted_;
  ui::ViewPtr indicator_;
  gfx::Size size_;

  bool useAnimation_ = false;
  std::string methodForExecution_;
  std::shared_ptr<ns::Object> targetForExecution_;
  ns::Value objectForExecution_;
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<ui::Label> detailsLabel_;
  bool isFinished_ = false;
  gfx::AffineTransform rotationTransform_;
};

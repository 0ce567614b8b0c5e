/*
 * Draws a rounded translucent box, optionally over a dimmed backdrop, holding an activity,
 * progress or custom indicator and two labels, and runs its own show and hide cycle. show and hide
 * pass through grace and minimum-show timers before showUsingAnimation and hideUsingAnimation run,
 * and done removes the view, runs the completion block and tells the delegate. The task helpers
 * run work on a queue, then return to the main queue for cleanUp, which hides. Property observers
 * funnel into updateUIForKeyPath on the main thread. layoutSubviews places the subviews and stores
 * size_, which drawRect uses for the box.
 */
#include "src/uikit/pg_progress_hud.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/context.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/string_drawing.h"
#include "src/uikit/pg_progress_views.h"

NS_DEFINE_CLASS(PGProgressHUD, ui::View)

namespace {

constexpr double kCornerRadius = 10;
// The length of a view animation begun without one.
constexpr double kDefaultAnimationDuration = 0.2;
// The context has no radial gradient; the dimming is drawn as this many rings of even colour.
constexpr int kDimRings = 32;
constexpr double kDimAlpha = 0.75;

bool isWindow(const ui::ViewPtr& view) { return dynamic_cast<ui::Window*>(view.get()) != nullptr; }

}  // namespace

// --- Making one

PGProgressHUD::PGProgressHUD(Token, const gfx::Rect& frame) : ui::View(frame) {
  // Flexible margins on all sides keep the HUD centred when its parent resizes; alpha starts at 0,
  // so it stays invisible until shown.
  setAutoresizingMask(ui::UIViewAutoresizingFlexibleLeftMargin | ui::UIViewAutoresizingFlexibleRightMargin |
                      ui::UIViewAutoresizingFlexibleTopMargin | ui::UIViewAutoresizingFlexibleBottomMargin);
  setOpaque(false);
  setBackgroundColor(gfx::Color::clearColor());
  setAlpha(0);
}

// Drops the orientation observer that setupViews adds, whose block captures this.
PGProgressHUD::~PGProgressHUD() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void PGProgressHUD::setupViews() {
  gfx::Rect all = bounds();
  label_ = std::make_shared<ui::Label>(all);
  detailsLabel_ = std::make_shared<ui::Label>(all);
  for (const auto& label : {label_, detailsLabel_}) {
    label->setAdjustsFontSizeToFitWidth(false);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setOpaque(false);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color::whiteColor());
  }
  label_->setFont(labelFont());
  label_->setText(labelText());
  detailsLabel_->setFont(detailsLabelFont());
  detailsLabel_->setNumberOfLines(0);
  detailsLabel_->setText(detailsLabelText());
  addSubview(label_);
  addSubview(detailsLabel_);
  updateIndicators();

  // Each observer forwards a fixed key-path name. updateUIForKeyPath matches these exact strings,
  // and a name it does not match only triggers relayout and redraw.
  auto observe = [this](auto& property, const char* keyPath) {
    property.addObserver(this, [this, keyPath](const auto&, const auto&) { propertyChanged(keyPath); });
  };
  observe(mode_, "mode");
  observe(customView_, "customView");
  observe(labelText_, "labelText");
  observe(labelFont_, "labelFont");
  observe(detailsLabelText_, "detailsLabelText");
  observe(detailsLabelFont_, "detailsLabelFont");
  observe(progress_, "progress");
  ns::NotificationCenter::defaultCenter().addObserver(this, ui::UIDeviceOrientationDidChangeNotification, nullptr,
                                                      [this](const ns::Notification&) { deviceOrientationDidChange(); });
}

std::shared_ptr<PGProgressHUD> PGProgressHUD::initWithFrame(const gfx::Rect& frame) {
  return make<PGProgressHUD>(frame);
}

std::shared_ptr<PGProgressHUD> PGProgressHUD::initWithView(const ui::ViewPtr& view) {
  return initWithFrame(frameCovering(view));
}

std::shared_ptr<PGProgressHUD> PGProgressHUD::initWithWindow(const std::shared_ptr<ui::Window>& window) {
  return initWithView(window);
}

// shared_from_this needs a shared_ptr owner; timers and blocks capture the result so the HUD stays
// alive until they fire.
std::shared_ptr<PGProgressHUD> PGProgressHUD::self() {
  return std::static_pointer_cast<PGProgressHUD>(shared_from_this());
}

// --- Class helpers

void PGProgressHUD::addAndShow(const std::shared_ptr<PGProgressHUD>& hud, const ui::ViewPtr& view, bool animated) {
  if (view) view->addSubview(hud);
  hud->show(animated);
}

std::shared_ptr<PGProgressHUD> PGProgressHUD::showHUDAddedTo(const ui::ViewPtr& view, bool animated) {
  auto hud = initWithView(view);
  addAndShow(hud, view, animated);
  return hud;
}

// Only direct subviews are scanned, in subview order; each must pass isKindOf for cls and also be
// a PGProgressHUD.
std::vector<std::shared_ptr<PGProgressHUD>> PGProgressHUD::allHUDsForView(const ui::ViewPtr& view,
                                                                          const ns::Class& cls) {
  std::vector<std::shared_ptr<PGProgressHUD>> huds;
  if (!view) return huds;
  for (const auto& sub : view->subviews()) {
    if (!sub->isKindOf(cls)) continue;
    if (auto hud = std::dynamic_pointer_cast<PGProgressHUD>(sub)) huds.push_back(std::move(hud));
  }
  return huds;
}

std::shared_ptr<PGProgressHUD> PGProgressHUD::HUDForView(const ui::ViewPtr& view, const ns::Class& cls) {
  auto huds = allHUDsForView(view, cls);
  // Answers the last match in subview order.
  return huds.empty() ? nullptr : huds.back();
}

bool PGProgressHUD::hideHUDForView(const ui::ViewPtr& view, bool animated, const ns::Class& cls) {
  auto hud = HUDForView(view, cls);
  if (!hud) return false;
  // Removal is set before hiding, so done takes the HUD out of its view when the hide finishes.
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(animated);
  return true;
}

size_t PGProgressHUD::hideAllHUDsForView(const ui::ViewPtr& view, bool animated, const ns::Class& cls) {
  auto huds = allHUDsForView(view, cls);
  for (const auto& hud : huds) {
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
  }
  return huds.size();
}

// --- Showing and hiding

void PGProgressHUD::show(bool animated) {
  // The flag is stored because the grace timer shows the HUD later and needs the caller's choice.
  useAnimation_ = animated;
  // With a grace time the HUD waits, and handleGraceTimer then shows it only if a task is still
  // running; with a grace time but no task, it never appears.
  if (graceTime_ > 0) {
    auto keep = self();
    graceTimer_ = ns::Timer::scheduledTimer(graceTime_, false, [keep](ns::Timer&) { keep->handleGraceTimer(); });
    return;
  }
  setNeedsDisplay();
  showUsingAnimation(useAnimation_);
}

void PGProgressHUD::handleGraceTimer() {
  // Shown only when the task is still running: a quick task never flashes the HUD.
  if (!taskInProgress_) return;
  setNeedsDisplay();
  showUsingAnimation(useAnimation_);
}

void PGProgressHUD::showUsingAnimation(bool animated) {
  if (animationType_ == PGProgressHUDAnimationZoom) {
    // Zoom starts enlarged and ZoomIn starts shrunk; the animation below brings either one back to
    // the orientation rotation.
    setTransform(rotationTransform_.scale(1.5, 1.5));
  } else if (animationType_ == PGProgressHUDAnimationZoomIn) {
    setTransform(rotationTransform_.scale(0.5, 0.5));
  }
  showStarted_ = ns::Date::now();
  if (!animated) {
    setAlpha(1);
    return;
  }
  ui::View::animateWithDuration(kAnimationDuration, [this] {
    setAlpha(1);
    if (animationType_ == PGProgressHUDAnimationZoom || animationType_ == PGProgressHUDAnimationZoomIn) {
      setTransform(rotationTransform_);
    }
  });
}

void PGProgressHUD::hide(bool animated) {
  useAnimation_ = animated;
  // Example: minShowTime_ 1.0 with 0.3 seconds shown schedules the real hide 0.7 seconds later; a
  // HUD that was never shown has no start time and hides at once.
  if (minShowTime_ > 0 && showStarted_) {
    double shown = ns::Date::now().timeIntervalSince(*showStarted_);
    if (shown < minShowTime_) {
      auto keep = self();
      minShowTimer_ = ns::Timer::scheduledTimer(minShowTime_ - shown, false,
                                                [keep](ns::Timer&) { keep->handleMinShowTimer(); });
      return;
    }
  }
  setNeedsDisplay();
  hideUsingAnimation(useAnimation_);
}

void PGProgressHUD::hide(bool animated, double delay) {
  auto keep = self();
  ns::RunLoop::current().performAfter(delay, [keep, animated] { keep->hide(animated); });
}

// Goes straight to the animation: the minimum time has passed, and useAnimation_ holds the flag of
// the hide that scheduled it.
void PGProgressHUD::handleMinShowTimer() { hideUsingAnimation(useAnimation_); }

void PGProgressHUD::hideUsingAnimation(bool animated) {
  bool wasShown = showStarted_.has_value();
  // Cleared before finishing, so that a completion block that shows the HUD again keeps its start.
  showStarted_.reset();
  // A HUD that never became visible skips the fade and finishes at once.
  if (!animated || !wasShown) {
    setAlpha(0);
    done();
    return;
  }
  auto keep = self();
  ui::View::animateWithDuration(
      kAnimationDuration,
      [this] {
        // The zoom directions are the reverse of showUsingAnimation's, so the box leaves the way
        // it came.
        if (animationType_ == PGProgressHUDAnimationZoom) {
          setTransform(rotationTransform_.scale(0.5, 0.5));
        } else if (animationType_ == PGProgressHUDAnimationZoomIn) {
          setTransform(rotationTransform_.scale(1.5, 1.5));
        }
        setAlpha(0.02);
      },
      [keep](bool) { keep->done(); });
}

void PGProgressHUD::done() {
  // Held so that removeFromSuperview cannot drop the last owner while this method still runs.
  auto keep = self();
  isFinished_ = true;
  setAlpha(0);
  if (removeFromSuperViewOnHide_) removeFromSuperview();
  if (completionBlock_) {
    // Moved out before running, so the block may set a new completion or show the HUD again
    // without that being cleared afterwards.
    CompletionBlock block = std::move(completionBlock_);
    completionBlock_ = nullptr;
    block();
  }
  // The delegate is held weakly and told last, after removal and the completion block.
  if (auto delegate = delegate_.lock()) delegate->hudWasHidden(*this);
}

// --- Tasks

void PGProgressHUD::showWhileExecuting(const std::string& method, std::shared_ptr<ns::Object> target,
                                       ns::Value object, bool animated) {
  methodForExecution_ = method;
  // Kept for the task's duration; cleanUp releases the target and the object once the task ends.
  targetForExecution_ = target;
  objectForExecution_ = object;
  taskInProgress_ = true;
  auto keep = self();
  // Off the main thread on the pool rather than on a thread of its own, so that whoever waits for
  // the background work to run out (a host settling a step) sees this task in hand.
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Default)
      ->async([keep, method, target = std::move(target), object = std::move(object)] {
        // The method runs on the pool, and cleanUp always follows on the main queue, even with no
        // target.
        if (target) target->perform(method, {object});
        ns::dispatch::mainQueue()->async([keep] { keep->cleanUp(); });
      });
  show(animated);
}

void PGProgressHUD::showAnimated(bool animated, ExecutionBlock block) {
  showAnimated(animated, std::move(block), ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Default), nullptr);
}

void PGProgressHUD::showAnimated(bool animated, ExecutionBlock block, CompletionBlock completion) {
  showAnimated(animated, std::move(block), ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Default),
               std::move(completion));
}

void PGProgressHUD::showAnimated(bool animated, ExecutionBlock block, std::shared_ptr<ns::dispatch::Queue> queue) {
  showAnimated(animated, std::move(block), std::move(queue), nullptr);
}

void PGProgressHUD::showAnimated(bool animated, ExecutionBlock block, std::shared_ptr<ns::dispatch::Queue> queue,
                                 CompletionBlock completion) {
  taskInProgress_ = true;
  // Stored before the work starts; done runs it after the HUD has hidden.
  completionBlock_ = std::move(completion);
  auto keep = self();
  if (!queue) queue = ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Default);
  queue->async([keep, block = std::move(block)] {
    // A null block still leads to cleanUp, so the HUD hides.
    if (block) block();
    ns::dispatch::mainQueue()->async([keep] { keep->cleanUp(); });
  });
  show(animated);
}

void PGProgressHUD::cleanUp() {
  // Cleared first, so a grace timer that fires after this point does not show the HUD.
  taskInProgress_ = false;
  targetForExecution_.reset();
  objectForExecution_ = ns::Value();
  hide(useAnimation_);
}

// --- Property changes

void PGProgressHUD::propertyChanged(const char* keyPath) {
  // Observers may fire on any thread, and UI work runs on the main thread, right away when already
  // there.
  if (ns::RunLoop::isMainThread()) {
    updateUIForKeyPath(keyPath);
    return;
  }
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // The weak pointer lets the update be skipped for a HUD destroyed before the hop. keyPath points
  // at a string literal from setupViews, which lives for the whole program.
  ns::RunLoop::main().perform([weak, keyPath] {
    if (auto object = weak.lock()) static_cast<PGProgressHUD&>(*object).updateUIForKeyPath(keyPath);
  });
}

void PGProgressHUD::updateUIForKeyPath(const std::string& keyPath) {
  if (keyPath == "mode" || keyPath == "customView") {
    updateIndicators();
  } else if (keyPath == "labelText") {
    label_->setText(labelText());
  } else if (keyPath == "labelFont") {
    label_->setFont(labelFont());
  } else if (keyPath == "detailsLabelText") {
    detailsLabel_->setText(detailsLabelText());
  } else if (keyPath == "detailsLabelFont") {
    detailsLabel_->setFont(detailsLabelFont());
  } else if (keyPath == "progress") {
    // Only an indicator implementing PGProgressReceiver takes the value; returning early skips the
    // HUD's own relayout and redraw.
    if (auto* receiver = dynamic_cast<PGProgressReceiver*>(indicator_.get())) receiver->setProgress(progress());
    return;
  }
  setNeedsLayout();
  setNeedsDisplay();
}

// Keeps the current indicator when it already suits the mode, except the horizontal bar, which is
// made anew each time; replaceIndicator detaches the old view before adding the new one.
void PGProgressHUD::updateIndicators() {
  auto replaceIndicator = [this](ui::ViewPtr next) {
    if (indicator_) indicator_->removeFromSuperview();
    indicator_ = std::move(next);
    if (indicator_) addSubview(indicator_);
  };
  switch (mode()) {
    case PGProgressHUDModeIndeterminate:
      if (!dynamic_cast<ui::ActivityIndicatorView*>(indicator_.get())) {
        auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
        spinner->startAnimating();
        replaceIndicator(spinner);
      }
      break;
    case PGProgressHUDModeDeterminate:
    case PGProgressHUDModeAnnularDeterminate:
      if (!dynamic_cast<PGRoundProgressView*>(indicator_.get())) {
        replaceIndicator(std::make_shared<PGRoundProgressView>());
      }
      // A round view already there keeps its look in the pie mode.
      if (mode() == PGProgressHUDModeAnnularDeterminate) {
        // The cast holds because the branch above guarantees a round view; annular is only ever
        // switched on here.
        static_cast<PGRoundProgressView&>(*indicator_).setAnnular(true);
      }
      break;
    case PGProgressHUDModeDeterminateHorizontalBar:
      replaceIndicator(std::make_shared<PGBarProgressView>());
      break;
    case PGProgressHUDModeCustomView: {
      ui::ViewPtr custom = customView();
      // Compared by pointer, so setting the same custom view again does not re-add it.
      if (indicator_ != custom) replaceIndicator(custom);
      break;
    }
    case PGProgressHUDModeText:
      replaceIndicator(nullptr);
      break;
    default:
      break;
  }
}

// --- Layout and drawing

void PGProgressHUD::layoutSubviews() {
  // Worked example: a width of 320 and margin_ 20 give maxWidth 240. A 37-high indicator over a
  // 20-high label makes a total height of 57, plus kPadding between them, then 2 × margin_ more
  // for the box.
  if (auto parent = superview()) setFrame(parent->bounds());
  gfx::Rect all = bounds();
  double width = all.width(), height = all.height();
  double maxWidth = width - 4 * margin_;

  gfx::Rect indicatorFrame = indicator_ ? indicator_->bounds() : gfx::Rect();
  indicatorFrame.size.width = std::min(indicatorFrame.width(), maxWidth);
  gfx::Size total = indicatorFrame.size;

  gfx::Size labelSize = label_->text().empty() ? gfx::Size{} : ui::sizeWithFont(label_->text(), label_->font());
  labelSize.width = std::min(labelSize.width, maxWidth);
  total.width = std::max(total.width, labelSize.width);
  total.height += labelSize.height;
  bool padUnderIndicator = labelSize.height > 0 && indicatorFrame.height() > 0;
  if (padUnderIndicator) total.height += kPadding;

  // The details label may use the height left after the indicator, the label and the margins, and
  // it wraps within maxWidth.
  gfx::Size detailsLimit{maxWidth, height - total.height - kPadding - 4 * margin_};
  gfx::Size detailsSize = detailsLabel_->text().empty()
                              ? gfx::Size{}
                              : ui::sizeWithFont(detailsLabel_->text(), detailsLabel_->font(), detailsLimit,
                                                 detailsLabel_->lineBreakMode());
  total.width = std::max(total.width, detailsSize.width);
  total.height += detailsSize.height;
  // Padding goes above the details only when something sits above them.
  bool padUnderLabel = detailsSize.height > 0 && (indicatorFrame.height() > 0 || labelSize.height > 0);
  if (padUnderLabel) total.height += kPadding;

  total.width += 2 * margin_;
  total.height += 2 * margin_;

  // y is the top of the content: the box centred vertically, moved down by one margin and by
  // yOffset_.
  double y = std::round((height - total.height) / 2) + margin_ + yOffset_;
  auto centred = [&](gfx::Size size) {
    return gfx::Rect(std::round((width - size.width) / 2) + xOffset_, y, size.width, size.height);
  };
  indicatorFrame = centred(indicatorFrame.size);
  if (indicator_) indicator_->setFrame(indicatorFrame);
  y += indicatorFrame.height() + (padUnderIndicator ? kPadding : 0);
  label_->setFrame(centred(labelSize));
  y += labelSize.height + (padUnderLabel ? kPadding : 0);
  detailsLabel_->setFrame(centred(detailsSize));

  // Square makes each side the larger of the two, but only on an axis where that still fits inside
  // the bounds less two margins.
  if (square_) {
    double side = std::max(total.width, total.height);
    if (side <= width - 2 * margin_) total.width = side;
    if (side <= height - 2 * margin_) total.height = side;
  }
  total.width = std::max(total.width, minSize_.width);
  total.height = std::max(total.height, minSize_.height);
  // Stored for drawRect, which centres a box of this size with the same offsets.
  size_ = total;
}

void PGProgressHUD::drawDimBackground(gfx::Context& context, const gfx::Rect& all) const {
  gfx::Point center{all.midX(), all.midY()};
  // The radius is the shorter side, so the circle reaches past the shorter edges and the clip
  // trims it.
  double radius = std::min(all.width(), all.height());
  auto circle = [&](double r) { return gfx::Rect(center.x - r, center.y - r, 2 * r, 2 * r); };
  context.saveGState();
  context.clipToRect(all);
  // Past the gradient's end its last colour goes on.
  gfx::Path outside = gfx::Path::rect(all);
  outside.addEllipseInRect(circle(radius));
  context.setFillColor(gfx::Color::rgba(0, 0, 0, kDimAlpha));
  // An even-odd fill of the rectangle plus the circle paints only outside the circle.
  context.fillPath(outside, gfx::FillRule::EvenOdd);
  // Ring i fills the band between radius·i/32 and radius·(i+1)/32 at kDimAlpha·(i+0.5)/32: about
  // 0.012 for ring 0 and about 0.738 for ring 31, so the dimming darkens outward.
  for (int ring = 0; ring < kDimRings; ++ring) {
    gfx::Path band = gfx::Path::ellipseInRect(circle(radius * (ring + 1) / kDimRings));
    if (ring > 0) band.addEllipseInRect(circle(radius * ring / kDimRings));
    context.setFillColor(gfx::Color::rgba(0, 0, 0, kDimAlpha * (ring + 0.5) / kDimRings));
    context.fillPath(band, gfx::FillRule::EvenOdd);
  }
  context.restoreGState();
}

void PGProgressHUD::drawRect(const gfx::Rect& /*rect*/) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  gfx::Rect all = bounds();
  if (dimBackground_) drawDimBackground(*context, all);
  context->saveGState();
  context->setFillColor(color_ ? *color_ : gfx::Color::white(0, opacity_));
  gfx::Rect box(std::round((all.width() - size_.width) / 2) + xOffset_,
                std::round((all.height() - size_.height) / 2) + yOffset_, size_.width, size_.height);
  double r = kCornerRadius;
  gfx::Path path;
  // Four quarter-circle arcs of radius kCornerRadius, one per corner, go round the box, and the
  // path is then closed.
  path.moveTo({box.minX() + r, box.minY()});
  path.addArc({box.maxX() - r, box.minY() + r}, r, 3 * M_PI / 2, 0, true);
  path.addArc({box.maxX() - r, box.maxY() - r}, r, 0, M_PI / 2, true);
  path.addArc({box.minX() + r, box.maxY() - r}, r, M_PI / 2, M_PI, true);
  path.addArc({box.minX() + r, box.minY() + r}, r, M_PI, 3 * M_PI / 2, true);
  path.closeSubpath();
  context->fillPath(path);
  context->restoreGState();
}

std::string PGProgressHUD::outlineText() const {
  std::string text = labelText();
  std::string details = detailsLabelText();
  // Example: "Loading" and "3 of 5" give "Loading / 3 of 5"; an empty label gives the details
  // alone.
  if (!details.empty()) text += text.empty() ? details : " / " + details;
  return text;
}

// --- Orientation

void PGProgressHUD::didMoveToSuperview() {
  if (isWindow(superview())) setTransformForCurrentOrientation(false);
}

void PGProgressHUD::deviceOrientationDidChange() {
  ui::ViewPtr parent = superview();
  if (!parent) return;
  if (isWindow(parent)) {
    setTransformForCurrentOrientation(true);
  } else {
    setBounds(parent->bounds());
    setNeedsDisplay();
  }
}

void PGProgressHUD::setTransformForCurrentOrientation(bool animated) {
  if (auto parent = superview()) {
    // Bounds come from the parent first, so the landscape swap below starts from the parent's
    // size.
    setBounds(parent->bounds());
    setNeedsDisplay();
  }
  double radians = 0;
  switch (ui::Application::sharedApplication()->statusBarOrientation()) {
    case ui::InterfaceOrientation::LandscapeLeft:
    case ui::InterfaceOrientation::LandscapeRight: {
      bool left = ui::Application::sharedApplication()->statusBarOrientation() ==
                  ui::InterfaceOrientation::LandscapeLeft;
      radians = left ? -M_PI / 2 : M_PI / 2;
      gfx::Rect b = bounds();
      // Example: a 320×480 parent gives 480×320 bounds and a quarter turn, −π/2 for LandscapeLeft.
      setBounds(gfx::Rect(0, 0, b.height(), b.width()));
      break;
    }
    case ui::InterfaceOrientation::PortraitUpsideDown:
      radians = M_PI;
      break;
    default:
      break;
  }
  // Kept in rotationTransform_ so that the show and hide zoom animations scale around this
  // rotation.
  rotationTransform_ = gfx::AffineTransform::makeRotation(radians);
  if (animated) {
    ui::View::animateWithDuration(kDefaultAnimationDuration, [this] { setTransform(rotationTransform_); });
  } else {
    setTransform(rotationTransform_);
  }
}

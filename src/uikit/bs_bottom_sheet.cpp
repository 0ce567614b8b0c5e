/*
 * Presents a view as a bottom sheet over a picture of its target screen, and takes it away again.
 * presentSheetViewController records the child controller and dismiss block for the presenting
 * controller, then calls presentSheetView. That call tags the presented view with its presenter,
 * builds the overlay (screen picture, dismiss button), starts the push-back and dimming, and
 * slides or fades the sheet in. Two function-local tables link presenting controllers and
 * presented views, and a tagged view tree holds the views. A dismissal walks up from the caller to
 * find the presenting controller, animates everything back, then clears the tables and the
 * orientation observer and runs the dismiss block.
 */
#include "src/uikit/bs_bottom_sheet.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/snapshot.h"
#include "src/uikit/object_associations.h"
#include "src/uikit/options_and_defaults.h"

using BSBottomSheet::Completion;
using BSBottomSheet::Controller;
using namespace BSBottomSheetInternal;

namespace {

// What a presenting controller holds while its sheet is up.
struct Presentation {
  // The presented child controller, whose removal and appearance transition the dismissal
  // finishes.
  Controller child;
  // Run once, after the dismissal's animations; moved out of the table before it runs.
  Completion dismissBlock;
};

// What a presented view knows: who presented it, so a dismissal asked from inside is forwarded.
struct Presenter {
  // Weak, so the presented view does not keep alive the controller whose screen holds it.
  std::weak_ptr<ui::ViewController> controller;
};

// Function-local static: one table for the whole program, made on first use; obtain is used where
// an entry is written, find where one is only read.
ObjectAssociations<Presentation>& presentations() {
  static ObjectAssociations<Presentation> all;
  return all;
}

ObjectAssociations<Presenter>& presenters() {
  static ObjectAssociations<Presenter> all;
  return all;
}

// Reads the option registered on the controller by the latest presentation, falling back to its
// default.
ns::Value option(const Controller& self, const char* key) { return OptionsAndDefaults::od_optionOrDefaultForKey(*self, key); }
double duration(const Controller& self) { return option(self, kBSBottomSheetOptionAnimationDuration).doubleValue(); }
int64_t transitionStyle(const Controller& self) { return option(self, kBSBottomSheetTransitionStyle).int64Value(); }
bool pushesParentBack(const Controller& self) { return option(self, kBSBottomSheetOptionPushParentBack).boolValue(); }

// Tablets keep the sheet's own width, centred, and get half the tilt.
bool isTablet() { return ui::Device::currentDevice()->userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

// Every notification carries the presenting controller as its object.
void post(const char* name, const Controller& self) {
  ns::NotificationCenter::defaultCenter().postNotificationName(name, ns::Value(self));
}

// The group's first step has no start of its own; it starts from what the picture shows now, so
// a return begins where the push-back left it, and the second step starts where the first ends.
void addPushBack(const Controller& self, ui::View& screenshot, bool forward, const char* key) {
  // forward picks the end pose: pushed back, or identity for the return.
  auto group = animationGroupForward(self, forward);
  auto first = std::static_pointer_cast<ui::BasicAnimation>(group->animations().front());
  // presentationValue is the transform shown on screen right now, even halfway through an earlier
  // animation.
  first->setFromValue(screenshot.layer()->presentationValue("transform"));
  screenshot.layer()->addAnimation(group, key);
}

void observeOrientation(const Controller& self) {
  auto& center = ns::NotificationCenter::defaultCenter();
  // Removed first so presenting again leaves a single orientation observer.
  center.removeObserver(self.get(), ui::UIDeviceOrientationDidChangeNotification);
  std::weak_ptr<ui::ViewController> weak = self;
  // Captures weakly, so the center's block does not keep the controller alive.
  center.addObserver(self.get(), ui::UIDeviceOrientationDidChangeNotification, nullptr, [weak](const ns::Notification&) {
    if (auto strong = weak.lock()) bs_interfaceOrientationDidChange(strong);
  });
}

}  // namespace

// --- Internal

namespace BSBottomSheetInternal {

// With the traverse option on (the default), walks up to the root ancestor; otherwise the receiver
// itself is the target.
Controller bs_parentTargetViewController(const Controller& self) {
  Controller target = self;
  if (option(self, kBSBottomSheetOptionTraverseParentHierarchy).boolValue()) {
    while (auto parent = target->parentViewController()) target = parent;
  }
  return target;
}

ui::ViewPtr parentTarget(const Controller& self) { return bs_parentTargetViewController(self)->view(); }

void bs_registerDefaultsAndOptions(const Controller& self, std::optional<ns::Dictionary> options) {
  OptionsAndDefaults::od_registerOptions(*self, std::move(options), BSBottomSheet::defaultOptions());
}

std::shared_ptr<ui::AnimationGroup> animationGroupForward(const Controller& self, bool forward) {
  const bool tablet = isTablet();
  // Phone: 15° is about 0.262 rad; tablet: 7.5°.
  const double tilt = (tablet ? 7.5 : 15.0) * std::numbers::pi / 180.0;
  gfx::Transform3D t1;
  // m34 of -1/900 adds perspective, as if seen from 900 points away, so the x-axis tilt looks like
  // leaning back.
  t1.m34 = -1.0 / 900;
  // t1 is the middle pose: 95% size, top edge tilted away.
  t1 = t1.scale(0.95, 0.95, 1).rotate(tilt, 1, 0, 0);

  const double scale = option(self, kBSBottomSheetOptionParentScale).doubleValue();
  // Upward lift as a share of the target's height: a phone 800 points high rises by 64 points,
  // then shrinks to the scale option (0.8 by default).
  const double lift = parentTarget(self)->frame().size.height * (tablet ? -0.04 : -0.08);
  gfx::Transform3D t2;
  t2.m34 = -1.0 / 900;
  t2 = t2.translate(0, lift, 0).scale(scale, scale, 1);

  // Each step takes half the duration: with the default 0.3 s, tilt for 0.15 s, then settle from
  // 0.15 s to 0.3 s.
  const double half = duration(self) / 2;
  auto tiltBack = ui::BasicAnimation::animationWithKeyPath("transform");
  tiltBack->setToValue(t1);
  tiltBack->setDuration(half);
  tiltBack->setTimingFunction(ui::TimingFunction::named(ui::TimingFunction::Name::EaseOut));
  tiltBack->setFillMode(ui::FillMode::Forwards);
  // Filling forwards and not being removed keep the picture in its end pose after the group ends,
  // until the next group replaces it.
  tiltBack->setRemovedOnCompletion(false);

  auto settle = ui::BasicAnimation::animationWithKeyPath("transform");
  settle->setFromValue(t1);
  settle->setToValue(forward ? t2 : gfx::Transform3D::identity());
  settle->setBeginTime(half);
  settle->setDuration(half);
  settle->setFillMode(ui::FillMode::Forwards);
  settle->setRemovedOnCompletion(false);

  auto group = std::make_shared<ui::AnimationGroup>();
  group->setAnimations({tiltBack, settle});
  group->setDuration(half * 2);
  group->setFillMode(ui::FillMode::Forwards);
  group->setRemovedOnCompletion(false);
  return group;
}

void bs_interfaceOrientationDidChange(const Controller& self) { BSBottomSheet::updateBackground(self); }

std::shared_ptr<ui::ImageView> bs_addOrUpdateParentScreenshotInView(const Controller& self, const ui::ViewPtr& overlay) {
  auto target = parentTarget(self);
  // The sheet and overlay are hidden while rendering so the picture shows only the screen behind
  // them.
  auto sheet = target->viewWithTag(kBSSheetTag);
  overlay->setHidden(true);
  if (sheet) sheet->setHidden(true);
  const gfx::Size size = target->bounds().size;
  // An opaque context at the screen's scale, as large as the target.
  gfx::beginImageContext(size, true, ui::Screen::mainScreen()->scale());
  gfx::ImagePtr image;
  // With no current context the image stays null, and the picture view is given no image.
  if (gfx::Context* context = gfx::currentContext()) {
    ui::renderView(*target, *context);
    image = gfx::imageFromCurrentImageContext();
  }
  gfx::endImageContext();
  // Both are shown again whether or not rendering happened.
  overlay->setHidden(false);
  if (sheet) sheet->setHidden(false);

  // An existing picture view is reused, so updateBackground after a rotation only swaps its image.
  auto screenshot = std::dynamic_pointer_cast<ui::ImageView>(overlay->viewWithTag(kBSScreenshotTag));
  if (!screenshot) {
    screenshot = std::make_shared<ui::ImageView>(overlay->bounds());
    screenshot->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
    screenshot->setTag(kBSScreenshotTag);
    overlay->addSubview(screenshot);
  }
  screenshot->setImage(image);
  return screenshot;
}

}  // namespace BSBottomSheetInternal

// --- Presenting and dismissing

namespace BSBottomSheet {

ns::Dictionary defaultOptions() {
  return ns::Dictionary{
      {kBSBottomSheetOptionTraverseParentHierarchy, true},
      {kBSBottomSheetOptionPushParentBack, true},
      {kBSBottomSheetOptionAnimationDuration, 0.3},
      {kBSBottomSheetOptionParentAlpha, 0.5},
      {kBSBottomSheetOptionParentScale, 0.8},
      {kBSBottomSheetOptionShadowOpacity, 0.8},
      {kBSBottomSheetTransitionStyle, int64_t{BSBottomSheetTransitionStyleSlideUp}},
      {kBSBottomSheetOptionDisableCancel, false},
  };
}

void presentSheetViewController(const Controller& self, const Controller& controller, std::optional<ns::Dictionary> options,
                                Completion completion, Completion dismissBlock) {
  if (!self || !controller) return;
  // Registered before the target is found, because the traverse option decides which controller is
  // the target.
  bs_registerDefaultsAndOptions(self, options);
  auto target = bs_parentTargetViewController(self);
  // Containment order: add the child and begin its appearance here; didMove and endAppearance run
  // once the sheet is in place.
  target->addChildViewController(controller);
  controller->beginAppearanceTransition(true, true);

  // A second presentation on the same controller overwrites the recorded child and dismiss block.
  if (Presentation* presentation = presentations().obtain(*self)) {
    presentation->child = controller;
    presentation->dismissBlock = std::move(dismissBlock);
  }

  std::weak_ptr<ui::ViewController> weakTarget = target;
  // presentSheetView registers the same options again, which leaves the registration unchanged.
  presentSheetView(self, controller->view(), std::move(options),
                   [controller, weakTarget, completion = std::move(completion)] {
                     // If the target is gone by then, the child is told it moved to no parent.
                     auto target = weakTarget.lock();
                     controller->didMoveToParentViewController(target.get());
                     controller->endAppearanceTransition();
                     if (completion) completion();
                   });
}

void presentSheetView(const Controller& self, const ui::ViewPtr& view, std::optional<ns::Dictionary> options,
                      Completion completion) {
  if (!self || !view) return;
  bs_registerDefaultsAndOptions(self, std::move(options));
  auto target = parentTarget(self);
  // A view already in the target returns at once; the completion never runs.
  if (view->superview() == target) return;

  // Lets a later dismissal asked from inside this view be forwarded to self.
  if (Presenter* presenter = presenters().obtain(*view)) presenter->controller = self;
  observeOrientation(self);

  const gfx::Rect bounds = target->bounds();
  const double W = bounds.size.width, H = bounds.size.height;
  const double h = view->frame().size.height;
  const bool tablet = isTablet();
  const double w = tablet ? view->frame().size.width : W;
  // Phone with target 375×800 and sheet 300 high: (0, 500, 375, 300). Tablet 1024 wide with a
  // 540-wide sheet: x = 242.
  const gfx::Rect sheetFrame(tablet ? (W - w) / 2 : 0, H - h, w, h);

  // The background-view option is used when set, else a new view; black, so the dimmed picture
  // darkens.
  ui::ViewPtr overlay = option(self, kBSBottomSheetOptionBackgroundView).objectAs<ui::View>();
  if (!overlay) overlay = std::make_shared<ui::View>();
  overlay->setFrame(bounds);
  overlay->setBackgroundColor(gfx::Color::blackColor());
  overlay->setUserInteractionEnabled(true);
  overlay->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
  overlay->setTag(kBSOverlayTag);
  // Taken before the overlay joins the target, so the overlay is not part of the picture.
  auto screenshot = bs_addOrUpdateParentScreenshotInView(self, overlay);
  target->addSubview(overlay);

  // A background view given again keeps the button of its last presentation; that one must not
  // outlive a presentation that disables cancelling.
  if (auto stale = overlay->viewWithTag(kBSDismissButtonTag)) stale->removeFromSuperview();
  if (!option(self, kBSBottomSheetOptionDisableCancel).boolValue()) {
    auto dismissButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    dismissButton->setBackgroundColor(gfx::Color::clearColor());
    dismissButton->setAutoresizingMask(ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleHeight);
    // Covers only the area above the sheet: 800 − 300 = 500 points in the example above.
    dismissButton->setFrame(gfx::Rect(0, 0, W, H - h));
    dismissButton->setTag(kBSDismissButtonTag);
    std::weak_ptr<ui::ViewController> weakSelf = self;
    dismissButton->addTarget(
        self.get(),
        [weakSelf](ui::Control&) {
          // Weak, so the button's action does not keep the controller alive.
          if (auto strong = weakSelf.lock()) dismissBottomSheetView(strong);
        },
        ui::UIControlEventTouchUpInside);
    overlay->addSubview(dismissButton);
  }

  const double d = duration(self);
  if (pushesParentBack(self)) addPushBack(self, *screenshot, true, "pushedBackAnimation");
  const double parentAlpha = option(self, kBSBottomSheetOptionParentAlpha).doubleValue();
  // Fading the picture to the parent alpha (0.5 by default) lets the black overlay show through as
  // dimming.
  ui::View::animateWithDuration(d, [screenshot, parentAlpha] { screenshot->setAlpha(parentAlpha); });

  const int64_t style = transitionStyle(self);
  gfx::Rect start = sheetFrame;
  // Slide-up starts one sheet height lower, at y = 800 in the example, just past the bottom edge.
  if (style == BSBottomSheetTransitionStyleSlideUp) start.origin.y += h;
  view->setFrame(start);
  // Fade styles that fade in start transparent; FadeOut gets neither offset nor fade and shows in
  // place at once.
  if (style == BSBottomSheetTransitionStyleFadeInOut || style == BSBottomSheetTransitionStyleFadeIn) view->setAlpha(0);
  // Tablet sheets keep their width and stay centred; phone sheets stretch with the target; both
  // stay on the bottom edge.
  view->setAutoresizingMask(tablet ? ui::UIViewAutoresizingFlexibleLeftMargin | ui::UIViewAutoresizingFlexibleRightMargin |
                                         ui::UIViewAutoresizingFlexibleTopMargin
                                   : ui::UIViewAutoresizingFlexibleWidth | ui::UIViewAutoresizingFlexibleTopMargin);
  view->setTag(kBSSheetTag);
  target->addSubview(view);
  auto layer = view->layer();
  layer->setShadowColor(gfx::Color::blackColor());
  layer->setShadowOffset({0, -2});
  layer->setShadowRadius(5);
  layer->setShadowOpacity(option(self, kBSBottomSheetOptionShadowOpacity).doubleValue());
  // Rasterized at the screen's scale, so the shadow is drawn into a cached bitmap rather than on
  // every frame.
  layer->setShouldRasterize(true);
  layer->setRasterizationScale(ui::Screen::mainScreen()->scale());

  ui::View::animateWithDuration(
      d,
      [view, style, sheetFrame] {
        if (style == BSBottomSheetTransitionStyleSlideUp) {
          view->setFrame(sheetFrame);
        } else if (style == BSBottomSheetTransitionStyleFadeInOut || style == BSBottomSheetTransitionStyleFadeIn) {
          view->setAlpha(1);
        }
      },
      [self, completion = std::move(completion)](bool finished) {
        // The notification and completion run only when the animation finished.
        if (!finished) return;
        post(kBottomSheetDidShowNotification, self);
        if (completion) completion();
      });
}

void dismissBottomSheetView(const Controller& self) { dismissBottomSheetViewWithCompletion(self, nullptr); }

void dismissBottomSheetViewWithCompletion(const Controller& self, Completion completion) {
  if (!self) return;
  // Asked from inside the sheet: the controller that presented it does the work.
  for (auto controller = self; controller; controller = controller->parentViewController()) {
    // Controllers without a loaded view are skipped before view() is asked for.
    if (!controller->isViewLoaded()) continue;
    auto& view = *controller->view();
    Presenter* presenter = presenters().find(view);
    if (!presenter) continue;
    auto presenting = presenter->controller.lock();
    // Erased before forwarding, so a second dismissal does not forward again; a presenter that no
    // longer exists is dropped and the walk goes on upward.
    presenters().erase(view);
    if (presenting) {
      dismissBottomSheetViewWithCompletion(presenting, std::move(completion));
      return;
    }
  }

  auto target = parentTarget(self);
  auto sheet = target->viewWithTag(kBSSheetTag);
  auto overlay = target->viewWithTag(kBSOverlayTag);
  // Nothing presented: only the completion runs.
  if (!sheet && !overlay) {
    if (completion) completion();
    return;
  }
  Controller child;
  if (Presentation* presentation = presentations().find(*self)) child = presentation->child;
  if (child) {
    // Begins the child's removal; removeFromParent and endAppearance run after the sheet leaves.
    child->willMoveToParentViewController(nullptr);
    child->beginAppearanceTransition(false, true);
  }

  const double d = duration(self);
  const int64_t style = transitionStyle(self);
  const gfx::Rect bounds = target->bounds();
  const bool tablet = isTablet();
  ui::View::animateWithDuration(
      d,
      [sheet, style, bounds, tablet] {
        if (!sheet) return;
        if (style == BSBottomSheetTransitionStyleSlideUp) {
          gfx::Rect frame = sheet->frame();
          // Moves the sheet just below the bottom edge, keeping it centred on tablets.
          frame.origin = {tablet ? (bounds.size.width - frame.size.width) / 2 : 0, bounds.size.height};
          sheet->setFrame(frame);
        } else if (style == BSBottomSheetTransitionStyleFadeInOut || style == BSBottomSheetTransitionStyleFadeOut) {
          sheet->setAlpha(0);
        }
      },
      [self, sheet, overlay, child](bool) {
        if (sheet) sheet->removeFromSuperview();
        if (overlay) overlay->removeFromSuperview();
        if (child) {
          child->removeFromParentViewController();
          child->endAppearanceTransition();
        }
        // Taken out before it runs: a second dismissal racing this one finds nothing to run.
        Completion dismissBlock;
        if (Presentation* presentation = presentations().find(*self)) dismissBlock = std::move(presentation->dismissBlock);
        presentations().erase(*self);
        // May already be gone when this dismissal was forwarded from the presented controller.
        if (sheet) presenters().erase(*sheet);
        ns::NotificationCenter::defaultCenter().removeObserver(self.get(), ui::UIDeviceOrientationDidChangeNotification);
        if (dismissBlock) dismissBlock();
      });

  // The picture is found by its tag: a background view given as an option may hold views of
  // its own ahead of it.
  ui::ViewPtr screenshot = overlay ? overlay->viewWithTag(kBSScreenshotTag) : nullptr;
  // The return starts from the picture's current pose, even mid-push-back.
  if (screenshot && pushesParentBack(self)) addPushBack(self, *screenshot, false, "bringForwardAnimation");
  ui::View::animateWithDuration(
      d,
      [screenshot] {
        // The picture returns to full opacity while the sheet leaves; the overlay is removed by
        // the other animation's completion.
        if (screenshot) screenshot->setAlpha(1);
      },
      [self, completion = std::move(completion)](bool) {
        post(kBottomSheetDidHideNotification, self);
        if (completion) completion();
      });
}

void resizeSheetView(const Controller& self, gfx::Size size) {
  if (!self) return;
  auto target = parentTarget(self);
  auto sheet = target->viewWithTag(kBSSheetTag);
  if (!sheet) return;
  auto overlay = target->viewWithTag(kBSOverlayTag);
  auto dismissButton = overlay ? overlay->viewWithTag(kBSDismissButtonTag) : nullptr;
  // Heights are read now, before the animation block runs.
  const double targetHeight = target->frame().size.height;
  const double overlayHeight = overlay ? overlay->frame().size.height : 0;
  ui::View::animateWithDuration(
      duration(self),
      [sheet, dismissButton, size, targetHeight, overlayHeight] {
        // Keeps x and pins the bottom: target 800 high, new height 400 gives y = 400.
        sheet->setFrame(gfx::Rect(sheet->frame().origin.x, targetHeight - size.height, size.width, size.height));
        if (dismissButton) {
          gfx::Rect frame = dismissButton->frame();
          // The dismiss button shrinks to the area above the new sheet: 800 − 400 = 400.
          frame.size.height = overlayHeight - size.height;
          dismissButton->setFrame(frame);
        }
      },
      [self](bool) { post(kBottomSheetWasResizedNotification, self); });
}

void updateBackground(const Controller& self) {
  if (!self) return;
  // Retakes the picture only while an overlay is in the target.
  if (auto overlay = parentTarget(self)->viewWithTag(kBSOverlayTag)) bs_addOrUpdateParentScreenshotInView(self, overlay);
}

}  // namespace BSBottomSheet

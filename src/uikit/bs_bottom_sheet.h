// BSBottomSheet: presents a view, or a child controller's view, as a sheet rising from the
// bottom of a controller's screen, while a picture of that screen tilts back, shrinks and dims
// behind it. Tapping the dimmed area, or a dismiss call, reverses it.
//
// Everything is added to the target: the receiver, or (by default) its top-most ancestor
// controller, whose view holds, by tag, the overlay (kBSOverlayTag, covering it), the picture of
// the screen inside the overlay (kBSScreenshotTag), the transparent dismiss button over the dim
// area (kBSDismissButtonTag) and the sheet itself (kBSSheetTag). One sheet per target is
// expected: presenting a view that is already in the target does nothing, and dismissal finds
// the views by tag. The options of the last presentation govern its dismissal.
//
// Options (an ns::Dictionary keyed by the kBSBottomSheet… names, over defaultOptions()) are
// numbers, except the background view, which is a ui::View. The presented view remembers its
// presenter, so a dismissal asked of the presented controller (or a controller inside it) is
// forwarded to the controller that presented it. kBottomSheetDidShowNotification,
// kBottomSheetDidHideNotification and kBottomSheetWasResizedNotification are posted with the
// presenting controller as object once the animations have run on the clock.
//
// Ownership: the presenting controller keeps the presented child controller and the dismiss
// block until the dismissal ends; the presented view names its presenter weakly (the presenter
// owns the screen the view sits in). Threads: main thread only. Failure: nothing throws;
// dismissing when nothing is presented only runs the completion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

inline constexpr const char* kBSBottomSheetOptionTraverseParentHierarchy = "BSBottomSheetOptionTraverseParentHierarchy";
inline constexpr const char* kBSBottomSheetOptionPushParentBack = "BSBottomSheetOptionPushParentBack";
inline constexpr const char* kBSBottomSheetOptionAnimationDuration = "BSBottomSheetOptionAnimationDuration";
inline constexpr const char* kBSBottomSheetOptionParentAlpha = "BSBottomSheetOptionParentAlpha";
inline constexpr const char* kBSBottomSheetOptionParentScale = "BSBottomSheetOptionParentScale";
inline constexpr const char* kBSBottomSheetOptionShadowOpacity = "BSBottomSheetOptionShadowOpacity";
inline constexpr const char* kBSBottomSheetTransitionStyle = "BSBottomSheetTransitionStyle";
inline constexpr const char* kBSBottomSheetOptionDisableCancel = "BSBottomSheetOptionDisableCancel";
inline constexpr const char* kBSBottomSheetOptionBackgroundView = "BSBottomSheetOptionBackgroundView";

inline constexpr const char* kBottomSheetDidShowNotification = "kBottomSheetDidShowNotification";
inline constexpr const char* kBottomSheetDidHideNotification = "kBottomSheetDidHideNotification";
inline constexpr const char* kBottomSheetWasResizedNotification = "kBottomSheetWasResizedNotification";

// The values of kBSBottomSheetTransitionStyle.
enum BSBottomSheetTransitionStyle : int64_t {
  BSBottomSheetTransitionStyleSlideUp = 0,
  BSBottomSheetTransitionStyleFadeInOut = 1,
  BSBottomSheetTransitionStyleFadeIn = 2,
  BSBottomSheetTransitionStyleFadeOut = 3,
};

inline constexpr int64_t kBSOverlayTag = 10001;
inline constexpr int64_t kBSScreenshotTag = 10002;
inline constexpr int64_t kBSSheetTag = 10003;
inline constexpr int64_t kBSDismissButtonTag = 10004;

namespace BSBottomSheet {

using Completion = std::function<void()>;
using Controller = std::shared_ptr<ui::ViewController>;

// The defaults every presentation registers under the caller's options.
ns::Dictionary defaultOptions();

void presentSheetViewController(const Controller& self, const Controller& controller,
                                std::optional<ns::Dictionary> options = std::nullopt, Completion completion = nullptr,
                                Completion dismissBlock = nullptr);
// The sheet is as high as the view's frame when it is given.
void presentSheetView(const Controller& self, const ui::ViewPtr& view, std::optional<ns::Dictionary> options = std::nullopt,
                      Completion completion = nullptr);
void dismissBottomSheetView(const Controller& self);
void dismissBottomSheetViewWithCompletion(const Controller& self, Completion completion);
// New size of the sheet; it stays on the target's bottom edge.
void resizeSheetView(const Controller& self, gfx::Size size);
// Retakes the picture of the screen behind the sheet.
void updateBackground(const Controller& self);

}  // namespace BSBottomSheet

namespace BSBottomSheetInternal {

using Controller = BSBottomSheet::Controller;

Controller bs_parentTargetViewController(const Controller& self);
ui::ViewPtr parentTarget(const Controller& self);
void bs_registerDefaultsAndOptions(const Controller& self, std::optional<ns::Dictionary> options);
// The tilt-and-shrink of the screen's picture (forward) or its return (backward).
std::shared_ptr<ui::AnimationGroup> animationGroupForward(const Controller& self, bool forward);
void bs_interfaceOrientationDidChange(const Controller& self);
// Renders the target, less the overlay and the sheet, into the overlay's picture view (made when
// missing); the picture view.
std::shared_ptr<ui::ImageView> bs_addOrUpdateParentScreenshotInView(const Controller& self, const ui::ViewPtr& overlay);

}  // namespace BSBottomSheetInternal

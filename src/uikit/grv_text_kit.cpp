/*
 * Renders markup into labels and text views with LumoTextKit, and measures such markup.
 * textKitRendWithXib hides the view and builds the attributed string synchronously on a
 * high-priority global queue. Then, on the main queue, it tidies the image subviews, sets the
 * text, shows the view and, if asked, resizes it. The minimum line height is kept as an addition
 * value on the view and is applied to the built string before it is shown or measured.
 */
#include "src/uikit/grv_text_kit.h"

#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "src/uikit/grv_view.h"
#include "src/uikit/lumo_text_kit.h"
#include "src/util/grv_object_verifier.h"

namespace GRVTextKit {

void setMinLineHeight(const ui::ViewPtr& view, double height) {
  GRVView::setAdditionValue(view, ns::Value(height), kMinLineHeightKey);
}

double minLineHeight(const ui::View& view) {
  // Callers apply a minimum only when this value is above 0.
  return GRVObjectVerifier::toFloat(GRVView::valueForAdditionKey(view, kMinLineHeightKey));
}

double contentWidth(const ui::View& view) {
  double width = view.frame().size.width;
  // Text views have the kit's inset subtracted from their width, so the string wraps to the same
  // width used when measuring.
  if (dynamic_cast<const ui::TextView*>(&view)) width -= LumoTextKit::shareInstance()->textViewInset();
  return width;
}

void textKitRendWithXib(const ui::ViewPtr& view, const std::string& xibName, std::string_view text, bool autoFit) {
  view->setHidden(true);
  std::shared_ptr<ns::AttributedString> result;
  std::string markup(text);
  // sync blocks the caller until the string is built, so result is set before the main-queue block
  // captures it.
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::High)->sync([&] {
    auto kit = LumoTextKit::shareInstance();
    result = kit->attributedStringWithXib(xibName, markup, contentWidth(*view), view);
    double height = minLineHeight(*view);
    if (height > 0) {
      gfx::Rect frame = view->frame();
      // Text views use their width less 16 and the largest float as the height; other views use
      // their own frame.
      gfx::Rect rect = dynamic_cast<ui::TextView*>(view.get())
                           ? gfx::Rect(frame.origin.x, frame.origin.y, frame.size.width - 16,
                                       std::numeric_limits<float>::max())
                           : frame;
      LumoTextKit::textKitMinLineHeight(height, *result, rect);
    }
  });
  std::weak_ptr<ui::View> weak = view;
  ns::dispatch::mainQueue()->async([weak, result, autoFit] {
    auto view = weak.lock();
    // The view is captured weakly, so a view released in the meantime is skipped.
    if (!view) return;
    // Image subviews with tag 0 are hidden. Every image subview's tag is then reset to 0, so one
    // that was spared this time is hidden at the next rendering unless its tag is set again.
    for (const ui::ViewPtr& subview : view->subviews()) {
      if (!std::dynamic_pointer_cast<ui::ImageView>(subview)) continue;
      if (subview->tag() == 0) subview->setHidden(true);
      subview->setTag(0);
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) label->setAttributedText(*result);
    if (auto textView = std::dynamic_pointer_cast<ui::TextView>(view)) textView->setAttributedText(*result);
    view->setHidden(false);
    // The resize is scheduled in a second main-queue block 0.001 seconds later, after this block
    // has set the text and shown the view; that block again holds the view weakly.
    if (!autoFit) return;
    ns::dispatch::mainQueue()->after(0.001, [weak] {
      if (auto view = weak.lock()) view->sizeToFit();
    });
  });
}

}  // namespace GRVTextKit

namespace GRVTextKitString {

gfx::Rect rectForTextKitRendedWithXibName(std::string_view text, const std::string& xibName, gfx::Size size,
                                          ui::StringDrawingOptions options, bool isTextView,
                                          const ns::Dictionary& params) {
  auto kit = LumoTextKit::shareInstance();
  double width = size.width;
  if (isTextView) width -= kit->textViewInset();
  // No view is passed, because the string is built only to be measured.
  auto result = kit->attributedStringWithXib(xibName, text, width, nullptr);
  double height = GRVObjectVerifier::toFloat(params.get("minLineHeight"));
  // Example: params {"minLineHeight": 20} applies a 20-point minimum over the width by size.height
  // before the string is measured.
  if (height > 0) LumoTextKit::textKitMinLineHeight(height, *result, gfx::Rect(0, 0, width, size.height));
  gfx::Rect rect = ui::boundingRectWithSize(*result, gfx::Size{width, size.height}, options);
  if (isTextView) {
    rect.origin = gfx::Point{0, 0};
    rect.size.width += kit->textViewInset();
    // For text views the rect is moved to the origin and given back the inset's width, plus 22 or
    // 16 points of height depending on isSystemVersion7OrLater.
    rect.size.height += kit->isSystemVersion7OrLater() ? 22 : 16;
  }
  return rect;
}

}  // namespace GRVTextKitString

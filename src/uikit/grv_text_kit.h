// UIView(GRVTextKit) and NSString(GRVTextKitString): the text kit (lumo_text_kit.h) rendering
// markup into a label or text view, and measuring the rectangle markup will need without a view.
//
// Rendering hides the view, parses and styles on the high-priority global queue while the caller
// waits, then on the main queue places the pictures, sets the attributed text and shows the view
// again; with autoFit the view is sized to fit 1 ms (clock time) after that. A view that is neither
// a label nor a text view is only hidden and shown.
//
// A view's minimum line height is its addition value "textKitMinLineHeight" (grv_view.h).
// Threads: main thread only. Failure: none; a style sheet that does not load leaves the text
// unstyled.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/view.h"

namespace GRVTextKit {

inline constexpr const char* kMinLineHeightKey = "textKitMinLineHeight";

void setMinLineHeight(const ui::ViewPtr& view, double height);
// 0 when unset.
double minLineHeight(const ui::View& view);
// The frame's width; for a text view less its text insets (8 from system version 7, 16 before).
double contentWidth(const ui::View& view);

void textKitRendWithXib(const ui::ViewPtr& view, const std::string& xibName, std::string_view text,
                        bool autoFit = false);

}  // namespace GRVTextKit

namespace GRVTextKitString {

// The rectangle text (markup) needs within size, styled by the sheet xibName, with the string
// drawing options; params' "minLineHeight" (a number) applies a minimum line height. For a text
// view the insets are taken off the width first and added to the result, at origin (0, 0).
gfx::Rect rectForTextKitRendedWithXibName(std::string_view text, const std::string& xibName, gfx::Size size,
                                          ui::StringDrawingOptions options, bool isTextView,
                                          const ns::Dictionary& params);

}  // namespace GRVTextKitString

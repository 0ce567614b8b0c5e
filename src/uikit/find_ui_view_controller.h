// FindUIViewController: the controller that owns a view, found along the responder chain, so a
// view deep inside a screen (a button of a presented sheet) can reach the controller to act on.
//
// Containers answer for what they show: a navigation controller gives its visible controller and
// a tab bar controller its selected one; any other controller found is the answer.
//
// Threads: main thread only. Failure: nullptr when the chain reaches no controller.
#pragma once

#include <memory>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace FindUIViewController {

// Searches from the view's superview (the view itself when it has none).
std::shared_ptr<ui::ViewController> containingViewController(const ui::ViewPtr& view);
// Searches from the view's next responder.
std::shared_ptr<ui::ViewController> traverseResponderChainForUIViewController(const ui::ViewPtr& view);

}  // namespace FindUIViewController

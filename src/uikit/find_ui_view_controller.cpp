/*
 * Finds the controller a view belongs to by walking up the responder chain. Each step looks at the
 * current view's next responder and answers with a tab bar controller's selected child, a
 * navigation controller's visible child, or any other controller. A view as next responder
 * continues the walk; anything else ends it with nullptr.
 */
#include "src/uikit/find_ui_view_controller.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

namespace FindUIViewController {

std::shared_ptr<ui::ViewController> containingViewController(const ui::ViewPtr& view) {
  if (!view) return nullptr;
  // Starting one level up means the view's own next responder is never asked; a view with no
  // superview starts from itself.
  ui::ViewPtr start = view->superview();
  return traverseResponderChainForUIViewController(start ? start : view);
}

std::shared_ptr<ui::ViewController> traverseResponderChainForUIViewController(const ui::ViewPtr& view) {
  // A loop rather than recursion: view trees can be deep.
  ui::ViewPtr current = view;
  while (current) {
    std::shared_ptr<ui::Responder> next = current->nextResponder();
    // Containers are checked before plain controllers because they are controllers too; swapping
    // the order would return the container.
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(next)) return tabs->selectedViewController();
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(next)) {
      return navigation->visibleViewController();
    }
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(next)) return controller;
    // A next responder that is not a view ends the loop with nullptr.
    current = std::dynamic_pointer_cast<ui::View>(next);
  }
  return nullptr;
}

}  // namespace FindUIViewController

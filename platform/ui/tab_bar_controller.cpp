/*
 * Keeps a list of child controllers and an index into it, and attaches only the selected child's
 * view, sized to fill this controller's root view and resizing with it. Changing the list or the
 * selection first detaches the previous view, then attaches the new one only if the root view is
 * loaded. Otherwise viewDidLoad makes the first attachment.
 */
#include "platform/ui/tab_bar_controller.h"

namespace ui {

NS_DEFINE_CLASS(TabBarController, ViewController)

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  for (auto& old : tabs_) {
    // Old children's views are detached before they stop being children, so no stale tab view
    // stays under the root.
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    old->removeFromParentViewController();
  }
  tabs_ = std::move(controllers);
  // Selection resets to 0 even for an empty list; selectedViewController then gives nullptr
  // because 0 is past the end.
  selected_ = 0;
  for (auto& tab : tabs_) {
    addChildViewController(tab);
    tab->didMoveToParentViewController(this);
  }
  if (isViewLoaded()) showSelected();
}

void TabBarController::setSelectedIndex(size_t index) {
  // Repeating the current index does nothing, so the attached view is not removed and added again.
  if (index >= tabs_.size() || index == selected_) return;
  auto from = selectedViewController();
  if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
  selected_ = index;
  if (isViewLoaded()) showSelected();
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::viewDidLoad() { showSelected(); }

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
  auto shown = selectedViewController();
  // Appearance callbacks reach only the shown child, and only while both its view and this one are
  // loaded.
  if (!shown || !shown->isViewLoaded() || !isViewLoaded()) return {};
  return {shown};
}

void TabBarController::showSelected() {
  auto shown = selectedViewController();
  if (!shown) return;
  auto root = view();
  auto content = shown->view();
  // The frame comes from the root's current bounds; later size changes are followed through the
  // flexible width and height mask.
  content->setFrame(root->bounds());
  content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  root->addSubview(content);
}

}  // namespace ui

// ui::TabBarController: a row of controllers of which one, the selected one, shows its view.
// Only what the kit asks of it: the controllers, the selection, and the selected controller's
// view filling its own. No bar is drawn.
//
// Ownership: held by shared_ptr; owns its controllers (their parent). Threads: main thread only.
// Failure: selecting past the end is ignored.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class TabBarController : public ViewController {
  NS_DECLARE_CLASS(TabBarController)
 public:
  TabBarController() = default;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  // Replaces the controllers and selects the first.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(size_t index);
  // nullptr when there are no controllers.
  std::shared_ptr<ViewController> selectedViewController() const;

  void viewDidLoad() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  void showSelected();

  std::vector<std::shared_ptr<ViewController>> tabs_;
  size_t selected_ = 0;
};

}  // namespace ui

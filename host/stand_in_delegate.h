// A minimal launch for the host until the application delegate lands: a window with a navigation
// controller over one titled screen.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace quillmere {

class StandInDelegate : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(ui::Application&, const ns::Dictionary&) override {
    window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
    auto home = std::make_shared<ui::ViewController>();
    home->setTitle("Quillmere");
    auto label = std::make_shared<ui::Label>(gfx::Rect{{20, 100}, {280, 40}});
    label->setText("秘密");
    home->view()->addSubview(label);
    window_->setRootViewController(std::make_shared<ui::NavigationController>(home));
    window_->makeKeyAndVisible();
    return true;
  }

 private:
  std::shared_ptr<ui::Window> window_;
};

}  // namespace quillmere

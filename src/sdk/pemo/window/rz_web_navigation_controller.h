// RZWebNavigationController: the navigation controller of a kit web window. When the application
// customises the kit's windows ("rezidarSDKResource" in its information dictionary) with a
// "NavigationBar" picture that exists, the bar shows it stretched as its background. It turns
// with the device in every orientation.
//
// Ownership and threads as every controller: shared_ptr, main thread only.
#pragma once

#include <memory>

#include "platform/ui/navigation_controller.h"

class RZWebNavigationController : public ui::NavigationController {
  NS_DECLARE_CLASS(RZWebNavigationController)
 public:
  RZWebNavigationController() = default;
  explicit RZWebNavigationController(std::shared_ptr<ui::ViewController> rootViewController)
      : ui::NavigationController(std::move(rootViewController)) {}

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override;
};

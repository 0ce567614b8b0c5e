// QMGuideViewController: the welcome screen pushed over the home page when nobody is signed in.
// This is its outer shape; its pages come with the account screens. Main thread only.
#pragma once

#include "platform/ui/view_controller.h"

class QMGuideViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMGuideViewController)
 public:
  static constexpr const char* kNibName = "QMGuideViewController";
  QMGuideViewController() : ui::ViewController(kNibName) {}
};

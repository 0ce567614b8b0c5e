// QMInviteViewController: the one-click invitation screen the side menu presents. This is its
// outer shape; the invitation itself comes with its own screens. Main thread only.
#pragma once

#include "platform/ui/view_controller.h"

class QMInviteViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMInviteViewController)
 public:
  static constexpr const char* kNibName = "QMInviteViewController";
  QMInviteViewController() : ui::ViewController(kNibName) {}
};

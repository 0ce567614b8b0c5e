// QMPostSecretViewController: the compose screen the write button presents. This is its outer
// shape. Main thread only.
#pragma once

#include "platform/ui/view_controller.h"

class QMPostSecretViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMPostSecretViewController)
 public:
  static constexpr const char* kNibName = "QMPostSecretViewController";
  QMPostSecretViewController() : ui::ViewController(kNibName) {}
};

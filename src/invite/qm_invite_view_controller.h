// QMInviteViewController: the one-click invitation's introduction, presented by the side menu in a
// navigation controller. Its button opens the contact chooser (when the address book may be read)
// in a navigation controller of its own; a control under it explains what is sent to whom.
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "src/invite/qm_invite_alert_view.h"

class QMInviteViewController : public ui::ViewController, public QMInviteAlertViewDelegate {
  NS_DECLARE_CLASS(QMInviteViewController)
 public:
  static constexpr const char* kNibName = "QMInviteViewController";
  QMInviteViewController();

  void viewDidLoad() override;
  void closeAction();
  void inviteAction();
  void declareAction();
  void inviteAlertViewInviteName(QMInviteAlertView&, const std::string&) override {}

  std::shared_ptr<ui::Button> oneClickInviteButton() const { return oneClickInviteButton_.lock(); }

 private:
  std::weak_ptr<ui::Button> oneClickInviteButton_;
};

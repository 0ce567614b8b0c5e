/*
 * Implements the introduction screen of the one-click invitation. The constructor registers the
 * nib outlets and actions once per class. viewDidLoad sets up the bar with a close action and
 * styles the invite button. Inviting first checks contact access and shows an alert when it is
 * refused; otherwise it presents the contact chooser inside a navigation controller of its own.
 * The explanation control only shows an alert. The invite-alert delegate call is implemented as a
 * no-op.
 */
#include "src/invite/qm_invite_view_controller.h"

#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/invite/qm_invite_contacts_chosen_view_controller.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMInviteViewController, ui::ViewController)

QMInviteViewController::QMInviteViewController() : ui::ViewController(kNibName) {
  // Registration runs only on the first construction, through a function-local static.
  static const bool named = [] {
    using namespace QMAccountScreen;
    addOutlet(staticClass(), "setOneClickInviteButton:", &QMInviteViewController::oneClickInviteButton_);
    addAction(staticClass(), "inviteAction:", &QMInviteViewController::inviteAction);
    addAction(staticClass(), "declareAction:", &QMInviteViewController::declareAction);
    return true;
  }();
  (void)named;
}

void QMInviteViewController::viewDidLoad() {
  // The bar's close block holds the controller weakly so that it does not keep it alive.
  std::weak_ptr<QMInviteViewController> weak = std::static_pointer_cast<QMInviteViewController>(shared_from_this());
  QMAccountScreen::setUpBar(*this, "一键邀请好友", [weak] {
    if (auto me = weak.lock()) me->closeAction();
  });
  if (auto button = oneClickInviteButton()) {
    QMAccountScreen::setMainBackground(button.get());
    button->setTitle(std::string("立即免费邀请"), ui::UIControlStateNormal);
  }
}

void QMInviteViewController::closeAction() { dismissViewControllerAnimated(true); }

void QMInviteViewController::inviteAction() {
  // The chooser reads the address book, so it is not shown without permission.
  if (!QMGlobal::shareInstance()->isAllowedToGetContacts()) {
    auto alert = std::make_shared<ui::AlertView>(
        "访问通讯录失败", "一键邀请功能需要访问您的通讯录，请前往设置>隐私>通讯录对【Quillmere】进行授权。", nullptr,
        "知道了");
    alert->show();
    return;
  }
  // The chooser gets its own navigation controller because it pushes the free invitation screen
  // later.
  presentViewController(
      std::make_shared<ui::NavigationController>(std::make_shared<QMInviteContactsChosenViewController>()), true);
}

void QMInviteViewController::declareAction() {
  auto alert = std::make_shared<ui::AlertView>("", "给通讯录的联系人免费发送短信邀请\n已注册及被邀请过的用户不重复发送",
                                               nullptr, "知道了");
  alert->show();
}

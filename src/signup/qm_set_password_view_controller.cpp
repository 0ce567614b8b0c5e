/*
 * Ends both sign-up and reset. The screen builds its bar with a back item and a check item and
 * fills the tip with the number. On commit it checks both typed passwords and sends the number,
 * SMS code, password and device data to the server. On success it posts the home reload
 * notification and leaves the account flow. Phone, code and title must be set before the view
 * loads, because viewDidLoad reads them.
 */
#include "src/signup/qm_set_password_view_controller.h"

#include <mutex>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "src/bean/qm_request_inputs.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/signup/qm_account_screen.h"
#include "src/util/qm_infomation.h"

NS_DEFINE_CLASS(QMSetPasswordViewController, ui::ViewController)

void QMSetPasswordViewController::registerMembers() {
  // Outlets and actions are added to the class once per process, though every instance calls this
  // from its constructor.
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    const ns::Class& cls = staticClass();
    addOutlet(cls, "setTipLabel:", &QMSetPasswordViewController::tipLabel_);
    addOutlet(cls, "setPasswordSettingTextField:", &QMSetPasswordViewController::passwordSettingTextField_);
    addOutlet(cls, "setPasswordVerificationTextField:", &QMSetPasswordViewController::passwordVerificationTextField_);
    addAction(cls, "firstEnterPassword:", &QMSetPasswordViewController::firstEnterPassword);
    addAction(cls, "secondEnterPassword:", &QMSetPasswordViewController::secondEnterPassword);
  });
}

QMSetPasswordViewController::QMSetPasswordViewController() : ui::ViewController(kNibName) { registerMembers(); }

std::shared_ptr<QMSetPasswordViewController> QMSetPasswordViewController::self() {
  return std::static_pointer_cast<QMSetPasswordViewController>(shared_from_this());
}

void QMSetPasswordViewController::viewDidLoad() {
  // Both bar closures capture the screen weakly, so the navigation item does not keep it alive.
  std::weak_ptr<QMSetPasswordViewController> weak = self();
  QMAccountScreen::setUpBar(*this, titleName_, [weak] {
    if (auto me = weak.lock())
      if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(true);
  });
  auto check = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("check.png"), ui::BarButtonItem::Style::Plain,
                                                   [weak](ui::BarButtonItem&) {
                                                     if (auto me = weak.lock()) me->commitAction();
                                                   });
  check->setTintColor(gfx::Color::whiteColor());
  check->setAccessibilityLabel("完成");
  navigationItem()->setRightBarButtonItem(check);
  if (auto label = tipLabel()) {
    std::string tip = kTipFormat;
    // The first "%@" becomes phone_; for example, phone 13800138000 gives
    // "…使用手机号13800138000+登录密码登录".
    tip.replace(tip.find("%@"), 2, phone_);
    label->setText(tip);
  }
  for (const auto& field : {passwordSettingTextField(), passwordVerificationTextField()})
    if (field) field->setSecureTextEntry(true);
}

void QMSetPasswordViewController::firstEnterPassword() {
  // On the return key of the first field, focus moves to the second field instead of committing.
  if (auto field = passwordVerificationTextField()) field->becomeFirstResponder();
}

void QMSetPasswordViewController::secondEnterPassword() { commitAction(); }

void QMSetPasswordViewController::commitAction() {
  auto first = passwordSettingTextField();
  auto second = passwordVerificationTextField();
  const std::string password = QMAccountScreen::trimmed(first ? first->text() : std::string());
  const std::string repeated = QMAccountScreen::trimmed(second ? second->text() : std::string());
  auto global = QMGlobal::shareInstance();
  // Length is counted in UTF-16 units after trimming: "abc123" (6) passes, while "abc12" (5) and a
  // 13-unit entry are refused. A character outside the basic plane counts as 2.
  const size_t length = ns::utf16::length(password);
  if (length < kShortestPassword || length > kLongestPassword) {
    global->notifyMessage("密码长度为6-12位");
    return;
  }
  // Both values are compared after trimming, so a trailing blank in only one field still matches.
  if (password != repeated) {
    global->notifyMessage("输入设置密码不一致，请重新输入");
    return;
  }
  QMSignUpInfo info;
  info.setPhone(phone_);
  info.setSmsCode(verificationCode_);
  info.setPassword(password);
  info.setDevID(QMGlobal::getIDFA());
  info.setOs(std::string("ios"));
  info.setModel(QMInfomation::platformString());
  // The callback hides the loading animation whatever the result.
  global->showLoadingAnimation();
  QMAnalytics::event("1300_click_setup_passwork");
  std::weak_ptr<QMSetPasswordViewController> weak = self();
  QMHTTPManager::defaultManager()->signUpFetchWithSignUpInfo(
      info, [weak](int32_t result, int32_t, const ns::Value&, const ns::ErrorPtr&) {
        // Only result 1 counts as success. The reload notification is then posted even if the
        // screen is gone, but the flow is left only while the screen still exists, with its pops
        // not animated.
        QMGlobal::shareInstance()->hideLoadingAnimation();
        if (result != 1) {
          QMGlobal::shareInstance()->notifyMessage("设置密码失败，请重新设置");
          return;
        }
        ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification");
        if (auto me = weak.lock()) QMAccountScreen::finish(me->navigationController(), false);
      });
}

/*
 * Signs in with a phone number and password from nib-wired fields. registerMembers maps the nib's
 * outlet and action names onto members once, before the nib loads. That way the sign-in button,
 * the password field's return key and the forgotten-password link reach signInAction,
 * passwordDidEdit and forgetPasswordAction. signInAction checks the input locally and shows the
 * loading animation. It then hands the service client a callback that hides the animation and
 * either closes the account flow or reports the server's error code.
 */
#include "src/signin/qm_sign_in_view_controller.h"

#include <mutex>

#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/signup/qm_account_screen.h"
#include "src/signup/qm_sign_up_view_controller.h"

NS_DEFINE_CLASS(QMSignInViewController, ui::ViewController)

void QMSignInViewController::registerMembers() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    const ns::Class& cls = staticClass();
    addOutlet(cls, "setPhoneTextField:", &QMSignInViewController::phoneTextField_);
    addOutlet(cls, "setPasswordTextField:", &QMSignInViewController::passwordTextField_);
    addOutlet(cls, "setSignInButton:", &QMSignInViewController::signInButton_);
    addAction(cls, "signInAction:", &QMSignInViewController::signInAction);
    addAction(cls, "passwordDidEdit:", &QMSignInViewController::passwordDidEdit);
    addAction(cls, "forgetPasswordAction:", &QMSignInViewController::forgetPasswordAction);
  });
}

QMSignInViewController::QMSignInViewController() : ui::ViewController(kNibName) { registerMembers(); }

std::shared_ptr<QMSignInViewController> QMSignInViewController::self() {
  return std::static_pointer_cast<QMSignInViewController>(shared_from_this());
}

void QMSignInViewController::viewDidLoad() {
  std::weak_ptr<QMSignInViewController> weak = self();
  QMAccountScreen::setUpBar(*this, kTitle, [weak] {
    // The cancel item dismisses the whole presented flow rather than popping, since this screen is
    // the root of its own navigation controller.
    if (auto me = weak.lock()) me->dismissViewControllerAnimated(true);
  });
  // A missing button is passed as null, which setMainBackground ignores.
  QMAccountScreen::setMainBackground(signInButton().get());
  if (auto field = phoneTextField()) field->setKeyboardType(ui::KeyboardType::PhonePad);
  if (auto field = passwordTextField()) field->setSecureTextEntry(true);
}

void QMSignInViewController::signInAction() {
  QMAnalytics::event("1100_click_login_btn");
  auto phoneField = phoneTextField();
  auto passwordField = passwordTextField();
  // Both values are trimmed, so blanks around the number or password are never sent.
  const std::string phone = QMAccountScreen::trimmed(phoneField ? phoneField->text() : std::string());
  const std::string password = QMAccountScreen::trimmed(passwordField ? passwordField->text() : std::string());
  auto global = QMGlobal::shareInstance();
  // Empty fields, and numbers that QMGlobal::validateTel rejects, stop here with one shared
  // message and no request.
  if (phone.empty() || password.empty() || !QMGlobal::validateTel(phone)) {
    global->notifyMessage("请输入正确的手机号码和密码");
    return;
  }
  global->showLoadingAnimationWithLoadingText(ns::Value("登录中..."));
  std::weak_ptr<QMSignInViewController> weak = self();
  QMHTTPManager::defaultManager()->signInFetchWithUserName(
      phone, password, [weak](int32_t result, int32_t errcode, const ns::Value& token, const ns::ErrorPtr& error) {
        QMGlobal::shareInstance()->hideLoadingAnimation();
        // Any transport error is reported as no network, without reading result or errcode.
        if (error) {
          QMGlobal::shareInstance()->notifyMessage("无法连接网络");
          return;
        }
        // Success needs result 1 and a non-empty string token. Result 1 without a token falls
        // through to the error-code message.
        if (result == 1 && token.isString() && !token.stringValue().empty()) {
          // The home reload is posted even if this screen has gone. Only finishing the flow needs
          // the controller.
          ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification");
          if (auto me = weak.lock()) QMAccountScreen::finish(me->navigationController(), true);
          return;
        }
        // Every other answer is turned into a message from its error code by the service client.
        QMHTTPManager::defaultManager()->notifyMessageWithErrorType(errcode);
      });
}

// Return in the password field submits exactly as the button does, with the same checks.
void QMSignInViewController::passwordDidEdit() { signInAction(); }

void QMSignInViewController::forgetPasswordAction() {
  QMAnalytics::event("1255_click_forget_password_btn");
  auto reset = std::make_shared<QMSignUpViewController>();
  // The reset reuses the sign-up screen under the reset title, pushed on this flow's own stack.
  reset->setTitleName(QMAccountScreen::kResetTitle);
  if (auto navigation = navigationController()) navigation->pushViewController(reset, true);
}

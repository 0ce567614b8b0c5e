/*
 * Drives the SMS-code step. viewDidLoad shows the grouped number, starts the countdown and
 * requests a code. countdown reschedules itself each second until the resend button appears, and
 * resendMessageAction restarts both. commitAction checks the code with the server. codeChecked
 * then either pushes the password step or, for a sign-up whose number already has a token, shows
 * an alert that alertViewClickedButtonAtIndex handles.
 */
#include "src/signup/qm_verification_view_controller.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/dispatch.h"
#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/signup/qm_account_screen.h"
#include "src/signup/qm_set_password_view_controller.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_manager.h"

NS_DEFINE_CLASS(QMVerificationViewController, ui::ViewController)

namespace {

// Button indices of the alert: the cancel button comes first, the one other button second.
constexpr int64_t kDeclineIndex = 0;
constexpr int64_t kSignInIndex = 1;

}  // namespace

void QMVerificationViewController::registerMembers() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    const ns::Class& cls = staticClass();
    addOutlet(cls, "setPhoneLabel:", &QMVerificationViewController::phoneLabel_);
    addOutlet(cls, "setVerificationCodeTextField:", &QMVerificationViewController::verificationCodeTextField_);
    addOutlet(cls, "setResendMessageLable:", &QMVerificationViewController::resendMessageLable_);
    addOutlet(cls, "setResendMessageButton:", &QMVerificationViewController::resendMessageButton_);
    addOutlet(cls, "setCommitButton:", &QMVerificationViewController::commitButton_);
    addAction(cls, "resendMessageAction:", &QMVerificationViewController::resendMessageAction);
    addAction(cls, "commitAction:", &QMVerificationViewController::commitAction);
    addAction(cls, "backgroundTapAction:", &QMVerificationViewController::backgroundTapAction);
  });
}

QMVerificationViewController::QMVerificationViewController() : ui::ViewController(kNibName) { registerMembers(); }

std::shared_ptr<QMVerificationViewController> QMVerificationViewController::self() {
  return std::static_pointer_cast<QMVerificationViewController>(shared_from_this());
}

std::string QMVerificationViewController::groupedPhone(const std::string& phone) {
  // Inserting at the later position first keeps the earlier one where it was.
  std::string grouped = phone;
  // For example, "13800138000" becomes "1380013  8000", then "138  0013  8000"; "12345" becomes
  // "123  45".
  if (grouped.size() >= 7) grouped.insert(7, "  ");
  if (grouped.size() >= 3) grouped.insert(3, "  ");
  return grouped;
}

void QMVerificationViewController::viewDidLoad() {
  QMAnalytics::event("1200_click_get_verification_code_btn");
  std::weak_ptr<ui::ViewController> weak = self();
  QMAccountScreen::setUpBar(*this, titleName_, [weak] {
    if (auto me = weak.lock())
      if (auto navigation = me->navigationController()) navigation->popViewControllerAnimated(true);
  });
  QMAccountScreen::setMainBackground(commitButton().get());
  if (auto label = phoneLabel()) label->setText(phonePrefix_ + "  " + groupedPhone(phone_));
  if (auto field = verificationCodeTextField()) field->setKeyboardType(ui::KeyboardType::NumberPad);
  // The label shows 59 at once, then ticks show 58 down to 1. The tick after 1 swaps the label for
  // the resend button, 59 seconds in all.
  timeRemaining_ = kCountdownSeconds;
  countdown();
  requestCode();
}

void QMVerificationViewController::countdown() {
  auto label = resendMessageLable();
  if (timeRemaining_ > 0) {
    char text[64];
    std::snprintf(text, sizeof text, kCountdownFormat, timeRemaining_);
    if (label) label->setText(text);
    --timeRemaining_;
    // The queued step holds the screen until the countdown is over; a step of a countdown that
    // a resend replaced stops there.
    ns::dispatch::mainQueue()->after(1, [me = self(), generation = countdownGeneration_] {
      if (generation == me->countdownGeneration_) me->countdown();
    });
    return;
  }
  if (label) label->setHidden(true);
  if (auto button = resendMessageButton()) button->setHidden(false);
}

void QMVerificationViewController::requestCode() {
  // Without a network no code is requested, but the countdown already started keeps running.
  if (GRVHTTPManager::shareInstance()->reachabilityStatus() == 0) {
    QMGlobal::shareInstance()->notifyMessage("无法连接网络");
    return;
  }
  QMAnalytics::event("1200_click_get_verification_code_btn");
  QMHTTPManager::defaultManager()->getVerificationCodeWithPhone(
      phone_, [](int32_t result, int32_t errcode, const ns::ErrorPtr&) {
        // Only results of -1 or below report an error; other failures pass silently.
        if (result <= -1) QMHTTPManager::defaultManager()->notifyMessageWithErrorType(errcode);
      });
}

void QMVerificationViewController::resendMessageAction() {
  if (auto label = resendMessageLable()) label->setHidden(false);
  if (auto button = resendMessageButton()) button->setHidden(true);
  // Bumping the generation makes the step still queued from the earlier countdown stop, so only
  // one chain ticks.
  ++countdownGeneration_;
  timeRemaining_ = kCountdownSeconds;
  countdown();
  requestCode();
}

void QMVerificationViewController::commitAction() {
  QMAnalytics::event("1250_click_confirm_verification_code_btn");
  auto field = verificationCodeTextField();
  const std::string code = QMAccountScreen::trimmed(field ? field->text() : std::string());
  // The code must be exactly six UTF-16 units after trimming: "123456" passes, "12345" or
  // "1234567" is refused, and nothing checks that they are digits.
  if (ns::utf16::length(code) != 6) {
    QMGlobal::shareInstance()->notifyMessage("请输入正确的验证码");
    return;
  }
  QMGlobal::shareInstance()->showLoadingAnimation();
  std::weak_ptr<QMVerificationViewController> weak = self();
  QMHTTPManager::defaultManager()->verificationCodeVerificateWithPhone(
      phone_, code, [weak, code](int32_t result, int32_t errcode, const ns::Value& token, const ns::ErrorPtr&) {
        QMGlobal::shareInstance()->hideLoadingAnimation();
        // hasToken is true only for a non-empty string token; the screen is told nothing if it is
        // gone.
        if (auto me = weak.lock()) me->codeChecked(result, errcode, token.isString() && !token.stringValue().empty(), code);
      });
}

void QMVerificationViewController::codeChecked(int32_t result, int32_t errcode, bool hasToken, const std::string& code) {
  if (result != 1) {
    // A failure with errcode -1 or above shows no message.
    if (errcode < -1) QMHTTPManager::defaultManager()->notifyMessageWithErrorType(errcode);
    return;
  }
  // A token on a sign-up means the number is already registered, and the alert's delegate is this
  // screen. A reset, or a sign-up without a token, goes on to the password step.
  if (hasToken && isFromSignUpPage_) {
    auto alert = std::make_shared<ui::AlertView>("提醒", "该手机号码已经注册过了，是否直接登录？", self(), "不了",
                                                 std::vector<std::string>{"直接登录"});
    alert->show();
    return;
  }
  auto password = std::make_shared<QMSetPasswordViewController>();
  password->setTitleName("设置密码");
  password->setPhone(phone_);
  password->setVerificationCode(code);
  if (auto navigation = navigationController()) navigation->pushViewController(password, true);
}

void QMVerificationViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int64_t buttonIndex) {
  auto flow = navigationController();
  if (!flow) return;
  // Whichever button was tapped, the flow first returns to its root without animation, so finish
  // or dismiss starts from there.
  flow->popToRootViewControllerAnimated(false);
  // Indices other than 0 and 1 do nothing beyond this pop.
  if (buttonIndex == kSignInIndex) {
    // finish gets popAnimated false because the stack is already at its root.
    QMAccountScreen::finish(flow, false);
  } else if (buttonIndex == kDeclineIndex) {
    // The code check signed the user in; declining must not leave them signed in.
    auto store = QMDatabaseOperator::defaultOperator();
    store->removeObjectForKey(kFetchToken);
    store->removeObjectForKey(kUserID);
    flow->dismissViewControllerAnimated(true);
  }
}

void QMVerificationViewController::backgroundTapAction() {
  if (auto field = verificationCodeTextField()) field->resignFirstResponder();
}

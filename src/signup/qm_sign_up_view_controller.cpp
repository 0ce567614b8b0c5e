/*
 * Runs the number step. viewDidLoad sets up the bar, the main button and the phone keypad, then
 * turns the agreement text of serviceLabel into a link. A tapped link pushes the agreement page.
 * nextAction checks the network and the number before pushing the SMS-code step, telling it
 * whether this is a sign-up.
 */
#include "src/signup/qm_sign_up_view_controller.h"

#include <mutex>

#include "platform/foundation/utf16.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_global.h"
#include "src/global/qm_server_hosts.h"
#include "src/signup/qm_account_screen.h"
#include "src/signup/qm_service_view_controller.h"
#include "src/signup/qm_verification_view_controller.h"
#include "src/transport/grv_http_manager.h"

NS_DEFINE_CLASS(QMSignUpViewController, ui::ViewController)

void QMSignUpViewController::registerMembers() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace QMAccountScreen;
    ATLAttributedLabel::staticClass();
    const ns::Class& cls = staticClass();
    addOutlet(cls, "setCountryLabel:", &QMSignUpViewController::countryLabel_);
    addOutlet(cls, "setPhonePrefixLabel:", &QMSignUpViewController::phonePrefixLabel_);
    addOutlet(cls, "setPhoneTextField:", &QMSignUpViewController::phoneTextField_);
    addOutlet(cls, "setServiceLabel:", &QMSignUpViewController::serviceLabel_);
    addOutlet(cls, "setNextButton:", &QMSignUpViewController::nextButton_);
    addAction(cls, "nextAction:", &QMSignUpViewController::nextAction);
    addAction(cls, "keyboardDismissAction:", &QMSignUpViewController::keyboardDismissAction);
  });
}

QMSignUpViewController::QMSignUpViewController() : ui::ViewController(kNibName) { registerMembers(); }

// Only the exact sign-up title counts; kResetTitle or any other title makes this the reset flow.
bool QMSignUpViewController::isSignUp() const { return titleName_ == QMAccountScreen::kSignUpTitle; }

void QMSignUpViewController::viewDidLoad() {
  std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
  QMAccountScreen::setUpBar(*this, titleName_, [weak] {
    // The cancel item dismisses instead of popping, so it closes the account flow from this step.
    if (auto me = weak.lock()) me->dismissViewControllerAnimated(true);
  });
  QMAccountScreen::setMainBackground(nextButton().get());
  if (auto field = phoneTextField()) field->setKeyboardType(ui::KeyboardType::PhonePad);
  setUpAgreement();
}

void QMSignUpViewController::setUpAgreement() {
  auto label = serviceLabel();
  if (!label) return;
  // The label is hidden for a reset, but the link is still set up below.
  label->setHidden(!isSignUp());
  label->setEnabledTextCheckingTypes(ns::mask(ns::TextCheckingType::Link));
  label->setDelegate(std::dynamic_pointer_cast<ATLAttributedLabelDelegate>(shared_from_this()));
  // Links keep the label's colour of links but lose the underline.
  ns::Attributes attributes = label->linkAttributes();
  attributes.set(ui::kUnderlineStyleAttributeName, ns::Value(int64_t{0}));
  label->setLinkAttributes(attributes);
  const std::string text = label->text();
  const auto at = text.find(kAgreementText);
  auto url = ns::URL::URLWithString(QMServerHosts::current().shareSiteBase + "/licence.html");
  // No link is added when the text lacks kAgreementText or the URL cannot be built; the label then
  // stays plain.
  if (at == std::string::npos || !url) return;
  // at is a byte offset, so the range is counted in UTF-16 units. For example, if the text were
  // "同意" followed by kAgreementText, the range would start at 2, not 6, and be 20 long.
  label->addLinkToURL(*url, {ns::utf16::length(text.substr(0, at)), ns::utf16::length(kAgreementText)});
}

void QMSignUpViewController::attributedLabelDidSelectLinkWithURL(ATLAttributedLabel&, const ns::URL& url) {
  // A new agreement screen is made on each tap, loading the URL the label reported.
  auto service = std::make_shared<QMServiceViewController>();
  service->setOpenURL(url);
  if (auto navigation = navigationController()) navigation->pushViewController(service, true);
}

void QMSignUpViewController::nextAction() {
  auto global = QMGlobal::shareInstance();
  // Status 0 is taken as no network; the number is not checked then.
  if (GRVHTTPManager::shareInstance()->reachabilityStatus() == 0) {
    global->notifyMessage("无法连接网络");
    return;
  }
  auto field = phoneTextField();
  const std::string phone = QMAccountScreen::trimmed(field ? field->text() : std::string());
  if (!QMGlobal::validateTel(phone)) {
    global->notifyMessage("手机号码格式错误，请重新输入");
    return;
  }
  auto verification = std::make_shared<QMVerificationViewController>();
  verification->setIsFromSignUpPage(isSignUp());
  verification->setTitleName("输入验证码");
  verification->setPhone(phone);
  auto prefix = phonePrefixLabel();
  // The prefix label's text, or an empty string without the outlet, is passed on to be shown with
  // the number.
  verification->setPhonePrefix(prefix ? prefix->text() : std::string());
  if (auto navigation = navigationController()) navigation->pushViewController(verification, true);
}

void QMSignUpViewController::keyboardDismissAction() {
  if (auto field = phoneTextField()) field->resignFirstResponder();
}

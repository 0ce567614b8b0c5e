/*
 * Drives the invitation screen loaded from its nib. Its outlets and actions are registered once
 * per process on first construction. viewDidLoad starts observing text changes, sets the title and
 * back item, focuses the name field and shows the SMS preview with an empty name; each edit
 * re-renders the preview. freeInviteAction checks the nickname length, splits the chosen contacts
 * into two encrypted lists, sends them with the preview's text, and on success returns to the
 * navigation root after kReturnDelay.
 */
#include "src/invite/qm_free_invite_view_controller.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/contacts/qm_contact_sections.h"
#include "src/invite/qm_alert_view.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMFreeInviteViewController, ui::ViewController)

namespace {

// The reply handler compares errcode with this value and passes it on for its own message.
constexpr int32_t kSensitiveContent = -112;

// A number the user typed in the chooser rather than one of the address book.
bool typedByHand(const QMContactInfo& contact) {
  // A contact counts as typed by hand when its name equals its phone and its first letter is
  // QMContactSections::kNewTitle.
  return contact.name() == contact.phone() && contact.firstLetter() == std::string(QMContactSections::kNewTitle);
}

}  // namespace

QMFreeInviteViewController::QMFreeInviteViewController() : ui::ViewController(kNibName) {
  // The static local runs its initializer only once, so outlets and actions are registered on the
  // first construction and later constructions skip it.
  static const bool named = [] {
    using namespace QMAccountScreen;
    using Self = QMFreeInviteViewController;
    addOutlet(staticClass(), "setContentLabel:", &Self::contentLabel_);
    addOutlet(staticClass(), "setNameTextField:", &Self::nameTextField_);
    addAction(staticClass(), "freeInviteAction:", &Self::freeInviteAction);
    addAction(staticClass(), "backgroundViewTouch:", &Self::backgroundViewTouch);
    return true;
  }();
  (void)named;
}

// This removes the observer added in viewDidLoad, so no text-change callback reaches a destroyed
// controller.
QMFreeInviteViewController::~QMFreeInviteViewController() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void QMFreeInviteViewController::viewDidLoad() {
  // No sender filter is given. textChange renders the text of whichever field posted.
  ns::NotificationCenter::defaultCenter().addObserver(this, ui::UITextFieldTextDidChangeNotification, nullptr,
                                                      [this](const ns::Notification& n) { textChange(n); });
  auto title = ui::Button::buttonWithType(ui::ButtonType::Custom);
  title->setTitle(std::string("免费邀请"), ui::UIControlStateNormal);
  title->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
  title->sizeToFit();
  navigationItem()->setTitleView(title);
  // The back item's action holds the controller weakly and pops only while the controller still
  // exists.
  std::weak_ptr<QMFreeInviteViewController> weak = std::static_pointer_cast<QMFreeInviteViewController>(shared_from_this());
  auto back = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("back_icon.png"), ui::BarButtonItem::Style::Plain,
                                                  [weak](ui::BarButtonItem&) {
                                                    if (auto me = weak.lock()) me->closeAction();
                                                  });
  back->setTintColor(gfx::Color::whiteColor());
  back->setAccessibilityLabel("返回");
  navigationItem()->setLeftBarButtonItem(back);
  if (auto field = nameTextField()) field->becomeFirstResponder();
  if (auto label = contentLabel()) label->setAttributedText(QMInviteText::preview(QMInviteText::smsText(), "", QMInviteText::kNameIndex));
}

void QMFreeInviteViewController::closeAction() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void QMFreeInviteViewController::backgroundViewTouch() {
  if (auto field = nameTextField()) field->resignFirstResponder();
}

void QMFreeInviteViewController::textChange(const ns::Notification& notification) {
  auto field = notification.object.objectAs<ui::TextField>();
  auto label = contentLabel();
  // If the poster is not a text field or the label is gone, the preview is left unchanged.
  if (!field || !label) return;
  label->setAttributedText(QMInviteText::preview(QMInviteText::smsText(), field->text(), QMInviteText::kNameIndex));
}

void QMFreeInviteViewController::freeInviteAction() {
  auto global = QMGlobal::shareInstance();
  auto field = nameTextField();
  const std::string nickName = QMAccountScreen::trimmed(field ? field->text() : std::string());
  // Length is counted in UTF-16 units: ten CJK characters pass, eleven fail, and a surrogate-pair
  // emoji counts as two.
  if (ns::utf16::length(nickName) > kMaxNickNameLength) {
    global->notifyMessage("昵称长度不能超过10个字符");
    return;
  }
  std::string book, typed;
  // Each number is encrypted on its own and '\r' goes only between entries, so three contacts give
  // "a\rb\rc" and none gives an empty list. A missing phone is encrypted as an empty string.
  for (const auto& contact : chosenArray_) {
    std::string& list = typedByHand(*contact) ? typed : book;
    if (!list.empty()) list += '\r';
    list += QMGlobal::RSAEncrypotoTheData(contact->phone().value_or(""));
  }
  auto label = contentLabel();
  // The content is the preview's plain text with the last typed name inserted. Without the label,
  // the bare SMS text is sent.
  const std::string content = label ? label->attributedText().string() : QMInviteText::smsText();
  global->showLoadingAnimation();
  // The reply keeps the screen alive until it arrives.
  auto me = std::static_pointer_cast<QMFreeInviteViewController>(shared_from_this());
  QMHTTPManager::defaultManager()->onekeyInviteWithNickName(
      nickName, content, book, typed, [me](int32_t result, int32_t errcode, const ns::ErrorPtr&) {
        auto global = QMGlobal::shareInstance();
        global->hideLoadingAnimation();
        // errcode is checked only when result is not 1.
        if (result == 1) {
          global->notifyMessage("邀请成功");
          // Disabling back stops the user popping during the delay.
          if (auto back = me->navigationItem()->leftBarButtonItem()) back->setEnabled(false);
          // After 1.2 s the stack pops to its root without animation and the root dismisses,
          // animated. If the screen has left its navigation controller by then, nothing happens.
          ns::dispatch::mainQueue()->after(kReturnDelay, [me] {
            auto navigation = me->navigationController();
            if (!navigation) return;
            navigation->popToRootViewControllerAnimated(false);
            if (auto chooser = navigation->topViewController()) chooser->dismissViewControllerAnimated(true);
          });
        } else if (errcode == kSensitiveContent) {
          QMHTTPManager::defaultManager()->notifyMessageWithErrorType(kSensitiveContent);
        } else {
          // Every other failure gets the generic retry message.
          global->notifyMessage("邀请失败，请重新尝试");
        }
      });
}

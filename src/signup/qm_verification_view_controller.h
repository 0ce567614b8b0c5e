// QMVerificationViewController: the SMS-code step. It shows the number in groups, requests a code
// at once and offers a new one when the 59-second countdown has run out; it checks the code with
// the server and goes on to the password step, or, for a sign-up whose number is already
// registered, offers to sign in directly.
//
// The countdown ticks once a second on the main queue and holds the screen until it reaches 0,
// even after the user has left it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

class QMVerificationViewController : public ui::ViewController, public ui::AlertViewDelegate {
  NS_DECLARE_CLASS(QMVerificationViewController)

 public:
  static constexpr const char* kNibName = "QMVerificationViewController";
  static constexpr int32_t kCountdownSeconds = 59;
  static constexpr const char* kCountdownFormat = "接收短信大约需要%d秒";

  QMVerificationViewController();

  int32_t timeRemaining() const { return timeRemaining_; }
  bool isFromSignUpPage() const { return isFromSignUpPage_; }
  void setIsFromSignUpPage(bool fromSignUp) { isFromSignUpPage_ = fromSignUp; }
  const std::string& phone() const { return phone_; }
  void setPhone(std::string phone) { phone_ = std::move(phone); }
  const std::string& phonePrefix() const { return phonePrefix_; }
  void setPhonePrefix(std::string prefix) { phonePrefix_ = std::move(prefix); }
  const std::string& titleName() const { return titleName_; }
  void setTitleName(std::string titleName) { titleName_ = std::move(titleName); }

  void viewDidLoad() override;

  // --- What the user does
  void resendMessageAction();
  void commitAction();
  void backgroundTapAction();
  // "不了" (0) or "直接登录" (1) on the already-registered alert.
  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;

  // The number with two blanks after its 3rd and its 7th digit ("138  0013  8000").
  static std::string groupedPhone(const std::string& phone);

  // --- Outlets
  std::shared_ptr<ui::Label> phoneLabel() const { return phoneLabel_.lock(); }
  std::shared_ptr<ui::TextField> verificationCodeTextField() const { return verificationCodeTextField_.lock(); }
  std::shared_ptr<ui::Label> resendMessageLable() const { return resendMessageLable_.lock(); }
  std::shared_ptr<ui::Button> resendMessageButton() const { return resendMessageButton_.lock(); }
  std::shared_ptr<ui::Button> commitButton() const { return commitButton_.lock(); }

 private:
  static void registerMembers();
  std::shared_ptr<QMVerificationViewController> self();
  // One step of the countdown; the next is queued a second later while time remains.
  void countdown();
  void requestCode();
  void codeChecked(int32_t result, int32_t errcode, bool hasToken, const std::string& code);

  int32_t timeRemaining_ = 0;
  bool isFromSignUpPage_ = false;
  std::string phone_;
  std::string phonePrefix_;
  std::string titleName_;
  uint64_t countdownGeneration_ = 0;
  std::weak_ptr<ui::Label> phoneLabel_;
  std::weak_ptr<ui::TextField> verificationCodeTextField_;
  std::weak_ptr<ui::Label> resendMessageLable_;
  std::weak_ptr<ui::Button> resendMessageButton_;
  std::weak_ptr<ui::Button> commitButton_;
};

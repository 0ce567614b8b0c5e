// QMSetPasswordViewController: the last step of signing up and of a reset: the password typed
// twice, checked here and registered with the server together with the number and the SMS code.
// On success the user is signed in and the account flow leaves the home page on top.
//
// Pushed by the SMS-code step. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

class QMSetPasswordViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMSetPasswordViewController)

 public:
  static constexpr const char* kNibName = "QMSetPasswordViewController";
  static constexpr const char* kTipFormat = "请设置登录密码，之后你可以使用手机号%@+登录密码登录";
  static constexpr size_t kShortestPassword = 6;
  static constexpr size_t kLongestPassword = 12;

  QMSetPasswordViewController();

  const std::string& phone() const { return phone_; }
  void setPhone(std::string phone) { phone_ = std::move(phone); }
  const std::string& verificationCode() const { return verificationCode_; }
  void setVerificationCode(std::string code) { verificationCode_ = std::move(code); }
  const std::string& titleName() const { return titleName_; }
  void setTitleName(std::string titleName) { titleName_ = std::move(titleName); }

  void viewDidLoad() override;

  // --- What the user does
  void firstEnterPassword();
  void secondEnterPassword();
  // The "check.png" button and the return key of the second field.
  void commitAction();

  // --- Outlets
  std::shared_ptr<ui::Label> tipLabel() const { return tipLabel_.lock(); }
  std::shared_ptr<ui::TextField> passwordSettingTextField() const { return passwordSettingTextField_.lock(); }
  std::shared_ptr<ui::TextField> passwordVerificationTextField() const { return passwordVerificationTextField_.lock(); }

 private:
  static void registerMembers();
  std::shared_ptr<QMSetPasswordViewController> self();

  std::string phone_;
  std::string verificationCode_;
  std::string titleName_;
  std::weak_ptr<ui::Label> tipLabel_;
  std::weak_ptr<ui::TextField> passwordSettingTextField_;
  std::weak_ptr<ui::TextField> passwordVerificationTextField_;
};

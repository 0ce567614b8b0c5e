// QMSignInViewController: signing in with number and password, and the way into a reset of a
// forgotten password (the number, SMS-code and password steps pushed on the same navigation
// controller). On success the account flow leaves the home page on top with its bar.
//
// Presented by the welcome screen inside a navigation controller of its own. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

class QMSignInViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMSignInViewController)

 public:
  static constexpr const char* kNibName = "QMSignInViewController";
  static constexpr const char* kTitle = "登录Quillmere";

  QMSignInViewController();

  void viewDidLoad() override;

  // --- What the user does
  void signInAction();
  // The return key of the password field.
  void passwordDidEdit();
  void forgetPasswordAction();

  // --- Outlets
  std::shared_ptr<ui::TextField> phoneTextField() const { return phoneTextField_.lock(); }
  std::shared_ptr<ui::TextField> passwordTextField() const { return passwordTextField_.lock(); }
  std::shared_ptr<ui::Button> signInButton() const { return signInButton_.lock(); }

 private:
  static void registerMembers();
  std::shared_ptr<QMSignInViewController> self();

  std::weak_ptr<ui::TextField> phoneTextField_;
  std::weak_ptr<ui::TextField> passwordTextField_;
  std::weak_ptr<ui::Button> signInButton_;
};

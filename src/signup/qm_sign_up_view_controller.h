// QMSignUpViewController: the mobile-number step, both of signing up and of resetting a forgotten
// password (titleName tells which). It checks the number and pushes the SMS-code step; for a
// sign-up it shows the agreement line whose link opens the service agreement.
//
// Made by the welcome screen (sign-up) or the sign-in screen (reset), on a navigation controller
// of the account flow. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/atl_attributed_label.h"

class QMSignUpViewController : public ui::ViewController, public ATLAttributedLabelDelegate {
  NS_DECLARE_CLASS(QMSignUpViewController)

 public:
  static constexpr const char* kNibName = "QMSignUpViewController";
  static constexpr const char* kAgreementText = "《Quillmere软件许可及服务协议》";

  QMSignUpViewController();

  const std::string& titleName() const { return titleName_; }
  void setTitleName(std::string titleName) { titleName_ = std::move(titleName); }
  bool isSignUp() const;

  void viewDidLoad() override;

  // --- What the user does
  void nextAction();
  void keyboardDismissAction();
  bool responds(Selector selector) const override { return selector == Selector::DidSelectLinkWithURL; }
  void attributedLabelDidSelectLinkWithURL(ATLAttributedLabel& label, const ns::URL& url) override;

  // --- Outlets
  std::shared_ptr<ui::Label> countryLabel() const { return countryLabel_.lock(); }
  std::shared_ptr<ui::Label> phonePrefixLabel() const { return phonePrefixLabel_.lock(); }
  std::shared_ptr<ui::TextField> phoneTextField() const { return phoneTextField_.lock(); }
  std::shared_ptr<ATLAttributedLabel> serviceLabel() const { return serviceLabel_.lock(); }
  std::shared_ptr<ui::Button> nextButton() const { return nextButton_.lock(); }

 private:
  static void registerMembers();
  void setUpAgreement();

  std::string titleName_;
  std::weak_ptr<ui::Label> countryLabel_;
  std::weak_ptr<ui::Label> phonePrefixLabel_;
  std::weak_ptr<ui::TextField> phoneTextField_;
  std::weak_ptr<ATLAttributedLabel> serviceLabel_;
  std::weak_ptr<ui::Button> nextButton_;
};

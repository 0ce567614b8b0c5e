// QMFreeInviteViewController: the last step of an invitation: the user's nickname, a preview of
// the SMS with that nickname in it, and the send button. It sends the chosen numbers in two
// lists (from the address book, and typed by hand), each encrypted and joined by "\r"; success
// returns the user to the introduction 1.2 s later. Pushed by the chooser, which sets the choice.
// Observes text changes from its load until it goes. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_contact_info.h"

class QMFreeInviteViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMFreeInviteViewController)
 public:
  static constexpr const char* kNibName = "QMFreeInviteViewController";
  static constexpr size_t kMaxNickNameLength = 10;
  static constexpr double kReturnDelay = 1.2;

  QMFreeInviteViewController();
  ~QMFreeInviteViewController() override;

  const std::vector<std::shared_ptr<QMContactInfo>>& chosenArray() const { return chosenArray_; }
  void setChosenArray(std::vector<std::shared_ptr<QMContactInfo>> chosen) { chosenArray_ = std::move(chosen); }

  void viewDidLoad() override;
  void closeAction();
  void freeInviteAction();
  void backgroundViewTouch();
  void textChange(const ns::Notification& notification);

  std::shared_ptr<ui::Label> contentLabel() const { return contentLabel_.lock(); }
  std::shared_ptr<ui::TextField> nameTextField() const { return nameTextField_.lock(); }

 private:
  std::vector<std::shared_ptr<QMContactInfo>> chosenArray_;
  std::weak_ptr<ui::Label> contentLabel_;
  std::weak_ptr<ui::TextField> nameTextField_;
};

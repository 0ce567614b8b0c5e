// QMInviteContactsChosenViewController: choosing whom to invite: the address book in the letter
// sections the "@Ta" picker shows, with no limit, select-all, and numbers typed by hand (a valid
// mobile number becomes a chosen row of the "新" section). "下一步" pushes the free invitation with
// the choice. Numbers typed by hand live only as long as the chooser. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "src/contacts/qm_contact_chooser.h"
#include "src/invite/qm_alert_view.h"

class QMInviteContactsChosenViewController : public QMContactChooser, public QMAlertViewDelegate {
  NS_DECLARE_CLASS(QMInviteContactsChosenViewController)
 public:
  static constexpr const char* kNibName = "QMInviteContactsChosenViewController";
  QMInviteContactsChosenViewController();

  void viewDidLoad() override;
  void loadData();
  void chosenAction();
  void allContactsChosen();
  void addContact();
  void alertViewPhone(QMAlertView& alertView, const std::string& phone) override;

  std::shared_ptr<ui::ImageView> noContactsImageView() const { return noContactsImageView_.lock(); }
  std::shared_ptr<ui::Button> allChosenButton() const { return allChosenButton_.lock(); }

 protected:
  void choiceDidChange() override;

 private:
  void showChosenCount();
  std::weak_ptr<ui::ImageView> noContactsImageView_;
  std::weak_ptr<ui::Button> allChosenButton_;
};

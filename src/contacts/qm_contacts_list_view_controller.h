// QMContactsListViewController: the "@Ta" picker, where the reader chooses up to five address-book
// contacts to alert, anonymously, to one secret. Its opener (QMAtTAOpener) sets the secret's id
// and text, then presents it as the root of a navigation controller of its own; it closes itself.
//
// Confirming sends the chosen numbers with "/at.do"; success disables the bar and closes the
// picker half a second later, a failure keeps it open with the same choice, so the reader can
// send again. Nothing of the choice is stored. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "src/contacts/qm_contact_chooser.h"

class QMContactsListViewController : public QMContactChooser {
  NS_DECLARE_CLASS(QMContactsListViewController)
 public:
  static constexpr const char* kNibName = "QMContactsListViewController";
  static constexpr size_t kMaxChosen = 5;
  // How long "@Ta成功" shows before the picker closes.
  static constexpr double kCloseDelay = 0.5;

  QMContactsListViewController();

  int64_t secretID() const { return secretID_; }
  void setSecretID(int64_t secretID) { secretID_ = secretID; }
  const std::string& secretContent() const { return secretContent_; }
  void setSecretContent(std::string content) { secretContent_ = std::move(content); }

  void viewDidLoad() override;
  void chosenAction();
  // "完成(n/5)".
  static std::string confirmTitle(size_t chosen);

 protected:
  bool mayChooseMore() override;
  void choiceDidChange() override;

 private:
  int64_t secretID_ = 0;
  std::string secretContent_;
};

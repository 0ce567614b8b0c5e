// QMContactsListViewController: the "@Ta" picker, where the reader chooses address-book contacts
// to alert, anonymously, to one secret. Its opener sets the secret's id and text, then presents
// it as the root of a navigation controller of its own. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/view_controller.h"

class QMContactsListViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMContactsListViewController)
 public:
  static constexpr const char* kNibName = "QMContactsListViewController";
  QMContactsListViewController() : ui::ViewController(kNibName) {}

  int64_t secretID() const { return secretID_; }
  void setSecretID(int64_t secretID) { secretID_ = secretID; }
  const std::string& secretContent() const { return secretContent_; }
  void setSecretContent(std::string content) { secretContent_ = std::move(content); }

 private:
  int64_t secretID_ = 0;
  std::string secretContent_;
};

// QMNotificationTableViewController: the list of replies, likes and "@Ta" notices the side menu
// opens. It is given the lock count to pass on to the detail sheets it opens and the home page
// whose unread count it lowers. This is its outer shape. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view_controller.h"

class QMNotificationTableViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMNotificationTableViewController)
 public:
  static constexpr const char* kNibName = "QMNotificationTableViewController";
  QMNotificationTableViewController() : ui::ViewController(kNibName) {}

  int64_t lockCount() const { return lockCount_; }
  void setLockCount(int64_t count) { lockCount_ = count; }
  std::shared_ptr<ui::ViewController> homePageController() const { return homePage_.lock(); }
  void setHomePageController(const std::shared_ptr<ui::ViewController>& home) { homePage_ = home; }

 private:
  int64_t lockCount_ = 0;
  std::weak_ptr<ui::ViewController> homePage_;
};

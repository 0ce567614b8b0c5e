// The two secret feeds the home page holds side by side: all secrets and friends' secrets. Each
// is a table that reloads its list on request and scrolls back to its top.
//
// This is the feeds' outer shape as the home page uses it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class QMSecretTableViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMSecretTableViewController)

 public:
  explicit QMSecretTableViewController(std::string nibName = {});

  // The feed's table (its view).
  std::shared_ptr<ui::TableView> tableView();
  // Fetches the first page again.
  virtual void reloadSecretList() { ++reloads_; }
  int reloads() const { return reloads_; }
  // Scrolls the table to its top.
  void tableViewGotoTop();

  void loadView() override;

 private:
  int reloads_ = 0;
};

class QMAllSecretTableViewController : public QMSecretTableViewController {
  NS_DECLARE_CLASS(QMAllSecretTableViewController)
 public:
  static constexpr const char* kNibName = "QMAllSecretTableViewController";
  QMAllSecretTableViewController() : QMSecretTableViewController(kNibName) {}
};

class QMFriendSecretTableViewController : public QMSecretTableViewController {
  NS_DECLARE_CLASS(QMFriendSecretTableViewController)
 public:
  static constexpr const char* kNibName = "QMFriendSecretTableViewController";
  QMFriendSecretTableViewController() : QMSecretTableViewController(kNibName) {}
};

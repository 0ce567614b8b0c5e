// QMNotificationTableViewController: the "提醒" screen, the secrets that have news for the reader
// (new comments, likes, "@Ta" alerts), newest first, each as a full secret card with a badge in
// its corner that says what is new. Tapping a row marks it read, lowers the home page's unread
// count and opens the detail sheet; the card's own actions work as in the feeds.
//
// The last non-empty list is kept under "kNotificationCache" and shown at once when the screen
// opens; every fetch asks for the newest page only, and a reply without rows keeps what is shown.
// The home page makes the screen, gives it the lock count to pass on to the detail sheets and
// itself (held weakly) to lower the unread count, and presents it in a navigation controller of
// its own. Main thread only; every reply of the service client arrives on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/table_view_controller.h"
#include "src/bean/qm_secret_info.h"
#include "src/global/qm_http_manager.h"
#include "src/card/qm_home_page_cell.h"

// What the list asks of the home page: the unread count it lowers when a row is read.
class QMUnreadCountHolder {
 public:
  virtual ~QMUnreadCountHolder() = default;
  virtual int32_t notificationCount() const = 0;
  virtual void setNotificationCount(int32_t count) = 0;
};

class QMNotificationTableViewController : public ui::TableViewController, public QMSecretCardList {
  NS_DECLARE_CLASS(QMNotificationTableViewController)
 public:
  static constexpr const char* kNibName = "QMNotificationTableViewController";
  static constexpr double kRowHeight = 370;
  static constexpr double kSpinnerEndDelay = 1;
  static constexpr const char* kTitle = "提醒";
  // The badge: its background, and the width of the "@" one.
  static constexpr const char* kBadgeBackground = "notification_background.png";
  static constexpr double kAtBadgeWidth = 57;
  static constexpr double kBadgePadding = 15;

  QMNotificationTableViewController();

  int64_t lockCount() const { return lockCount_; }
  void setLockCount(int64_t count) { lockCount_ = count; }
  std::shared_ptr<ui::ViewController> homePageController() const { return homePage_.lock(); }
  void setHomePageController(const std::shared_ptr<ui::ViewController>& home) { homePage_ = home; }
  const std::vector<std::shared_ptr<QMSecretInfo>>& secretArray() const { return secretArray_; }
  const std::shared_ptr<ui::Label>& noMoreSecretLabel() const { return noMoreSecretLabel_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- What the reader does
  void closeAction();
  // The title: back to the first rows.
  void tableViewGotoTop();
  // Scrolls to the pull position, starts the spinner and fetches.
  void reloadSecretList();
  void refreshViewControlEventValueChanged();
  void loadSecretFetch();

  // --- What the card and the detail sheet call
  void goToPostDetailViewControllerWithIndexPath(const ui::IndexPath& indexPath, bool showKeyboard) override;
  void deleteSecretWithIndexPath(const ui::IndexPath& indexPath) override;

  // --- Table data source and delegate
  int64_t tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                     const ui::IndexPath& indexPath) override;

  // The badge of a card showing secret: hidden once read, else "@" or what is new.
  static void showBadge(QMHomePageCell& cell, const QMSecretInfo& secret);

 private:
  void didLoadList(const std::optional<QMHTTPManager::Secrets>& secrets, const ns::ErrorPtr& error);
  void storeList(const std::vector<std::shared_ptr<QMSecretInfo>>& rows);
  bool holds(const ui::IndexPath& indexPath) const;

  std::vector<std::shared_ptr<QMSecretInfo>> secretArray_;
  std::weak_ptr<ui::ViewController> homePage_;
  int64_t lockCount_ = 0;
  std::shared_ptr<ui::Label> noMoreSecretLabel_;
};

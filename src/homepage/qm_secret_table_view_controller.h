// The two secret feeds the home page holds side by side: all secrets and friends' secrets. Both
// page the server's list by id range, start from the cached first page, refresh on a pull, load
// more near the end of the list and put one special row (hidden friends' secrets, or a request for
// address-book access) into a first page. QMSecretTableViewController holds what the two share;
// the subclasses answer where they differ (request type, store keys, guide items and bubbles,
// footer).
//
// A reply is judged by the begin id of the request it answers, not by the feed's begin id when it
// arrives: a later page answered after a refresh began is appended and never taken for a first
// page, and a refresh asked for while a fetch runs goes out when that fetch ends.
//
// Made by the home page and held by it. Main thread only; every reply of the service client
// arrives on the main thread.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/table_view_controller.h"
#include "src/bean/qm_secret_info.h"
#include "src/global/qm_http_manager.h"
#include "src/card/qm_home_page_cell.h"
#include "src/guide/qm_guide_view.h"

class QMHomePageCell;

class QMSecretTableViewController : public ui::TableViewController, public QMSecretCardList {
  NS_DECLARE_CLASS(QMSecretTableViewController)

 public:
  // Rows the feeds make themselves.
  static constexpr int32_t kUnlockRowType = -100;
  static constexpr int32_t kAddressBookRowType = -200;
  static constexpr int32_t kGuideItemType = 3;
  // The stored list is written only while it holds this many rows or fewer.
  static constexpr size_t kMaxCachedRows = 42;

  // What differs between the feeds' requests and stores.
  struct Traits {
    int32_t requestType = 0;
    const char* cacheKey = "";
    const char* beginIDKey = "";
    const char* lockedNumKey = "";
  };

  explicit QMSecretTableViewController(Traits traits);

  // --- State (readable by the screens and tests)
  const std::vector<std::shared_ptr<QMSecretInfo>>& secretInfoArray() const { return secretInfoArray_; }
  int64_t nextBeginID() const { return nextBeginID_; }
  int32_t lockedNum() const { return lockedNum_; }
  bool isFetching() const { return isFetching_; }
  bool isListEnd() const { return isListEnd_; }
  const std::shared_ptr<ui::Label>& noMoreSecretLabel() const { return noMoreSecretLabel_; }
  const Traits& traits() const { return traits_; }

  // --- What the home page, the cards and the detail sheet call
  // Scrolls to the pull position, starts the spinner and refreshes as a pull would.
  void reloadSecretList();
  void tableViewGotoTop();
  void deleteSecretWithIndexPath(const ui::IndexPath& indexPath) override;
  void goToPostDetailViewControllerWithIndexPath(const ui::IndexPath& indexPath, bool showKeyboard) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // --- Table data source and delegate
  int64_t tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void tableViewDidEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                     const ui::IndexPath& indexPath) override;

 protected:
  // The refresh: the first page again.
  void refresh();
  // One list request for nextBeginID, unless one is under way.
  void load();
  void didLoadList(int64_t requestBeginID, int32_t status, int64_t nextBeginID, int32_t lockCount,
                   const std::optional<QMHTTPManager::Secrets>& secrets, const ns::ErrorPtr& error);
  // Puts the reply's rows into the list (first page or more), drops repeated secrets, stores a
  // short list.
  void mergeRows(int64_t requestBeginID, int64_t nextBeginID, int32_t lockCount, const QMHTTPManager::Secrets& rows);

  // --- Where the feeds differ
  // After the cache step of a successful reply.
  virtual void afterCache() {}
  // After nextBeginID has taken the reply's value, before the reload.
  virtual void afterNextBeginID() {}
  // After the reload of a successful reply.
  virtual void afterReload() {}
  // After every reply, whatever it was.
  virtual void afterAnyReply() {}
  // The cell of a guide-item row; none leaves the row a blank cell.
  virtual std::shared_ptr<ui::TableViewCell> guideItemCell(ui::TableView& tableView, const ui::IndexPath& indexPath);
  // The controller the unlock row shares from.
  virtual std::shared_ptr<ui::ViewController> unlockRowController();
  // The all-secrets feed clears a reused card's picture before setting it; the bubble rules.
  virtual void willFillSecretCell(QMHomePageCell& /*cell*/) {}
  virtual void didFillSecretCell(QMHomePageCell& /*cell*/, const ui::IndexPath& /*indexPath*/) {}
  // A tap the feed ignores.
  virtual bool ignoresTapAt(const ui::IndexPath& /*indexPath*/) const { return false; }

  // Removes the first row of kind 3, if any; whether one went.
  bool removeFirstGuideItem();
  void setFooterText(const char* text);

  std::vector<std::shared_ptr<QMSecretInfo>> secretInfoArray_;
  int64_t nextBeginID_ = -1;
  int32_t lockedNum_ = 0;
  bool isFetching_ = false;
  bool isListEnd_ = false;
  std::shared_ptr<ui::Label> noMoreSecretLabel_;

 // A reused cell of identifier, or the first object of the nib.
  std::shared_ptr<ui::TableViewCell> nibCell(ui::TableView& tableView, const std::string& identifier,
                                             const std::string& nibName);

 private:
  void readCache();

  Traits traits_;
  // A refresh asked for while a fetch ran.
  bool refreshPending_ = false;
};

class QMAllSecretTableViewController : public QMSecretTableViewController {
  NS_DECLARE_CLASS(QMAllSecretTableViewController)
 public:
  static constexpr uint64_t kNoGuideIndex = std::numeric_limits<uint64_t>::max();
  QMAllSecretTableViewController();

  const std::vector<std::shared_ptr<QMSecretInfo>>& guideArray() const { return guideArray_; }
  int32_t currentType() const { return currentType_; }
  uint64_t guideIndex() const { return guideIndex_; }
  bool isFirstGuideCell() const { return isFirstGuideCell_; }
  const std::shared_ptr<QMGuideView>& guideView() const { return guideView_; }

  // Arms the next explanation bubble from the stored "kPreviosGuideType".
  void setHomeGuideCell();
  // "kGuideDismiss": no bubble until the next successful reply.
  void guideViewDismiss();

  void viewDidLoad() override;

 protected:
  void afterCache() override;
  void afterReload() override;
  std::shared_ptr<ui::TableViewCell> guideItemCell(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::shared_ptr<ui::ViewController> unlockRowController() override;
  void willFillSecretCell(QMHomePageCell& cell) override;
  void didFillSecretCell(QMHomePageCell& cell, const ui::IndexPath& indexPath) override;
  bool ignoresTapAt(const ui::IndexPath& indexPath) const override;

 private:
  void chooseGuideRow();
  void loadGuides();

  std::vector<std::shared_ptr<QMSecretInfo>> guideArray_;
  std::shared_ptr<QMGuideView> guideView_;
  gfx::ImagePtr cellBackImage_;
  int32_t currentType_ = -1;
  uint64_t guideIndex_ = kNoGuideIndex;
  bool isFirstGuideCell_ = false;
};

class QMFriendSecretTableViewController : public QMSecretTableViewController {
  NS_DECLARE_CLASS(QMFriendSecretTableViewController)
 public:
  QMFriendSecretTableViewController();

 protected:
  void afterNextBeginID() override;
  void afterAnyReply() override;
};
